#include <iconv.h>

#include <cerrno>

#include "core/cp950_platform.h"

namespace pelorin::cp950_platform {
namespace {

// One iconv descriptor per conversion call, closed on every path.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : handle(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (IsValid()) iconv_close(handle);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    bool IsValid() const { return handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return handle; }

private:
    iconv_t handle;
};

bool Convert(const char* to, const char* from, std::string_view in, std::string& out) {
    out.clear();
    IconvHandle cd(to, from);
    if (!cd.IsValid()) return false;

    // iconv takes a non-const input pointer but does not write through it.
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = iconv(cd.Get(), &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, sizeof buffer - outLeft);
        if (result == static_cast<std::size_t>(-1)) {
            if (errno != E2BIG) return false;  // EILSEQ or a sequence cut short (EINVAL)
        } else if (result > 0) {
            return false;  // an irreversible (approximate) conversion happened
        }
    }
    return true;
}

}  // namespace

bool StrictUtf8ToCp950(std::string_view utf8, std::string& out) {
    return Convert("CP950", "UTF-8", utf8, out);
}

bool StrictCp950ToUtf8(std::string_view cp950, std::string& out) {
    return Convert("UTF-8", "CP950", cp950, out);
}

}  // namespace pelorin::cp950_platform
