/*
 * Compares the remarks a decoder left with an expected list, position by position, so their order
 * counts as well as their number.
 */
#pragma once

#include "app/content/decoding/json_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavelin::testing {

// One expected remark; an empty message is not compared.
struct ExpectedRemark {
    std::string code;
    std::string path;
    std::string message = {};
};

inline void expectRemarks(const QList<JsonDiagnostic>& diagnostics, const std::vector<ExpectedRemark>& expected)
{
    // A size mismatch returns from this helper at once, so the loop cannot index past the shorter
    // list. The calling test still runs on afterwards.
    ASSERT_EQ(static_cast<std::size_t>(diagnostics.size()), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const JsonDiagnostic& actual = diagnostics[static_cast<qsizetype>(i)];
        EXPECT_EQ(actual.code().toStdString(), expected[i].code) << "remark " << i;
        EXPECT_EQ(actual.path().toStdString(), expected[i].path) << "remark " << i;
        if (!expected[i].message.empty()) {
            EXPECT_EQ(actual.message().toStdString(), expected[i].message) << "remark " << i;
        }
    }
}

} // namespace tavelin::testing
