#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/result.hpp"

namespace caisse::updater {

// A field of a trusted comment as minisign writes it by default
// ("timestamp:<n>\tfile:<name>\thashed"): tab-separated "name:value" pairs.
std::optional<std::string> trusted_comment_field(std::string_view comment, std::string_view name);

// The last path segment of an address, percent-decoded; the query and the
// fragment are not part of it.
std::string url_file_name(std::string_view url);

// The version a release file name carries: "caisse-pelzo-<version>", with or
// without one extension ("caisse-pelzo-1.2.3.msi"); none for other names.
std::optional<std::string> release_file_version(std::string_view file_name);

// The signature's verified trusted comment against the release manifest: it
// must name the file of `url`; a version it carries (a "version" field, or
// the release file name's) must be `version`. Otherwise a validly signed
// older package could be served under a newer manifest.
Result<void> check_package_binding(std::string_view trusted_comment, std::string_view url, std::string_view version);

}  // namespace caisse::updater
