#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "commands/cups_lib.hpp"
#include "framework/curl_lib.hpp"

namespace caisse {
namespace {

using ::testing::HasSubstr;

TEST(SharedLibrary, AMissingLibraryIsAnErrorNamingIt) {
    auto curl = framework::load_curl_lib("libcaisse-absent.so.4");
    ASSERT_FALSE(curl);
    EXPECT_THAT(curl.error(), HasSubstr("cannot load libcaisse-absent.so.4"));
    auto cups = printer::load_cups_lib("libcaisse-absent.so.2");
    ASSERT_FALSE(cups);
    EXPECT_THAT(cups.error(), HasSubstr("cannot load libcaisse-absent.so.2"));
}

// A library that loads but lacks the functions: the first one missing is named.
TEST(SharedLibrary, ALibraryWithoutTheFunctionsIsAnErrorNamingOne) {
    auto cups = printer::load_cups_lib(CAISSE_CURL_SONAME);
    ASSERT_FALSE(cups);
    EXPECT_THAT(cups.error(), HasSubstr(std::string(CAISSE_CURL_SONAME) + " has no function cupsSetPasswordCB2"));
    auto curl = framework::load_curl_lib(CAISSE_CUPS_SONAME);
    ASSERT_FALSE(curl);
    EXPECT_THAT(curl.error(), HasSubstr(std::string(CAISSE_CUPS_SONAME) + " has no function curl_global_init"));
}

// The libraries built against resolve whole, and the table calls them.
TEST(SharedLibrary, TheHostsLibrariesResolveAndWork) {
    const auto& curl = framework::curl_lib();
    ASSERT_TRUE(curl) << curl.error();
    EXPECT_STREQ(curl->curl_easy_strerror(CURLE_OK), "No error");
    CURLU* url = curl->curl_url();
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(curl->curl_url_set(url, CURLUPART_URL, "http://till.example:8080/a?b", 0), CURLUE_OK);
    char* host = nullptr;
    ASSERT_EQ(curl->curl_url_get(url, CURLUPART_HOST, &host, 0), CURLUE_OK);
    EXPECT_STREQ(host, "till.example");
    curl->curl_free(host);
    curl->curl_url_cleanup(url);

    const auto& cups = printer::cups_lib();
    ASSERT_TRUE(cups) << cups.error();
    ipp_t* request = cups->ippNewRequest(IPP_OP_PRINT_JOB);
    ASSERT_NE(request, nullptr);
    EXPECT_GT(cups->ippLength(request), 0u);
    cups->ippDelete(request);
}

}  // namespace
}  // namespace caisse
