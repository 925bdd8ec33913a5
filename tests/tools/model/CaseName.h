// Test names for tables of cases that carry a "what" description.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <string>

template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
}
