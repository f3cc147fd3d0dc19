#pragma once

#include <windows.h>

#include <vector>

#include "controls/anchor_layout.h"
#include "win/dialog.h"

namespace pelorin::controls {

// A dialog that moves and stretches its controls by a table of anchors when it is resized and
// cannot be made smaller than it was when it opened. A derived dialog names its table by
// overriding GetLayoutTable and calls InitLayout from OnInitDialog. Derived classes that handle
// messages of their own call ResizableDialog::HandleMessage for the rest.
class ResizableDialog : public win::Dialog {
public:
    explicit ResizableDialog(int templateId) : win::Dialog(templateId) {}
    ~ResizableDialog() override = default;

    // Adds requiredStyle when any of its bits is missing, records the client size, optionally
    // the window size as the minimum, and every table control's rectangle.
    void InitLayout(bool recordMinSize, DWORD requiredStyle);

    // The table ends with kLayoutEnd; the base has no entries.
    virtual const LayoutEntry* GetLayoutTable() const;

    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO& info) const;
    void ArrangeControls(int cx, int cy);
    void MoveControl(const LayoutItem& item, int cx, int cy);

    const std::vector<LayoutItem>& Items() const { return items; }
    int MinTrackWidth() const { return minTrackWidth; }
    int MinTrackHeight() const { return minTrackHeight; }

protected:
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    std::vector<LayoutItem> items;
    int recordedClientWidth = 0;
    int recordedClientHeight = 0;
    int minTrackWidth = -1;
    int minTrackHeight = -1;
};

}  // namespace pelorin::controls
