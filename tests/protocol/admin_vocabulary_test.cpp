/*
 * Checks the admin keyword table: FindKeyword matches a whole keyword in any letter case, each
 * entry gives the dialogue stage after the keyword and after each argument and which arguments are
 * secret, and CompleteRecipient adds the server only to a name without an at-sign.
 */
#include "protocol/admin_vocabulary.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelorin {
namespace {

// The list mixes upper, lower and mixed case; SameKeyword confirms the entry found is the one
// asked for, not merely some entry.
TEST(FindKeyword, KnowsEveryKeywordWithoutRegardToCase) {
    for (const char* keyword :
         {"NONE", "APWD", "AUSR", "EUSR", "DUSR", "QUSR", "VLOG", "RSTA", "TEST", "ausr", "Test"}) {
        const KeywordInfo* info = FindKeyword(keyword);
        ASSERT_NE(info, nullptr) << keyword;
        EXPECT_TRUE(SameKeyword(keyword, info->keyword)) << keyword;
    }
    // A prefix such as "AUS" and the empty string find nothing, so only a whole keyword matches.
    EXPECT_EQ(FindKeyword("XXXX"), nullptr);
    EXPECT_EQ(FindKeyword("AUS"), nullptr);
    EXPECT_EQ(FindKeyword(""), nullptr);
}

TEST(FindKeyword, GivesTheStatesAndSecretsOfEachPath) {
    struct Case {
        const char* keyword;
        int afterKeyword;
        std::vector<int> argumentStates;
        std::vector<bool> secret;
    };
    const Case cases[] = {
        {"NONE", 13, {}, {}},
        {"APWD", 6, {6}, {true}},
        {"AUSR", 7, {7, 8}, {false, true}},
        {"EUSR", 9, {9, 10}, {false, true}},
        {"DUSR", 11, {11}, {false}},
        {"QUSR", 13, {}, {}},
        {"RSTA", 13, {}, {}},
        {"VLOG", 16, {16}, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        const KeywordInfo& info = *FindKeyword(c.keyword);
        EXPECT_FALSE(info.probe);
        // With no arguments the stage after the keyword is 13, the same stage StageAfterArgument
        // gives after the last argument; AUSR, for example, goes 7, then 8, then 13.
        EXPECT_EQ(static_cast<int>(info.StageAfterKeyword()), c.afterKeyword);
        ASSERT_EQ(info.argumentCount, c.argumentStates.size());
        for (std::size_t i = 0; i < info.argumentCount; ++i) {
            EXPECT_EQ(info.ArgumentIn(static_cast<DialogueStage>(c.argumentStates[i])),
                      &info.arguments[i]);
            EXPECT_EQ(info.arguments[i].secret, c.secret[i]);
            EXPECT_EQ(static_cast<int>(info.StageAfterArgument(i)),
                      i + 1 < c.argumentStates.size() ? c.argumentStates[i + 1] : 13);
        }
    }
    // TEST is the one keyword here marked as a probe.
    EXPECT_TRUE(FindKeyword("TEST")->probe);
}

TEST(CompleteRecipient, AppendsTheServerOnlyWhenThereIsNoAtSign) {
    EXPECT_EQ(CompleteRecipient("admin", "mail.example"), "admin@mail.example");
    EXPECT_EQ(CompleteRecipient("admin@other", "mail.example"), "admin@other");
    // An at-sign anywhere, even alone, leaves the text as it is.
    EXPECT_EQ(CompleteRecipient("@", "mail.example"), "@");
    EXPECT_EQ(CompleteRecipient("管理者", "127.0.0.25"), "管理者@127.0.0.25");
}

}  // namespace
}  // namespace pelorin
