#pragma once

#include "support/temp_dir.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace caisse::updater::testing {

namespace fs = std::filesystem;

using caisse::testing::TempDir;

std::vector<std::uint8_t> bytes_of(std::string_view s);
std::string read_file(const fs::path& p);
void write_file(const fs::path& p, std::string_view content);
std::string base64(std::string_view data);
std::vector<std::string> files_in(const fs::path& dir);

// A minisign key pair made by Debian's minisign command, which signs
// independently of our verifier.
class MinisignKey {
public:
    MinisignKey();
    // Base64 of the public key file, as the updater settings hold it.
    std::string public_key_base64() const;
    // The signature file's text; prehashed ("ED") unless legacy ("Ed").
    std::string sign(std::string_view data, bool legacy = false,
                     std::string_view trusted_comment = "timestamp:0\tfile:package") const;
    std::string sign_base64(std::string_view data, bool legacy = false) const { return base64(sign(data, legacy)); }
    // As a release is signed: the data in a file called `file_name`, with
    // minisign's own trusted comment ("timestamp:<n>\tfile:<name>\thashed").
    std::string sign_file_base64(std::string_view data, std::string_view file_name) const;

private:
    TempDir dir_;
};

// The first bytes of an ELF program for this machine, padded to `size`.
std::string elf_program(std::size_t size = 4096, char fill = 'x');

}  // namespace caisse::updater::testing
