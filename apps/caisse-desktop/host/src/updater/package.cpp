/*
 * Recognises what kind of package was downloaded and builds the command lines that start Windows
 * installers. Recognition compares leading bytes and, for ELF files, also the header against the
 * machine this host was built for. The command builders only assemble strings and start nothing.
 * Arguments are quoted as they are added, and parameters() later joins them unchanged, so an
 * argument added raw would be split at its blanks.
 */
#include "updater/package.hpp"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace caisse::updater {

namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> prefix) {
    if (bytes.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool host_is_little_endian() {
    const std::uint16_t one = 1;
    std::uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

}  // namespace

// Chosen at compile time; an architecture missing from the list stops the build. Keep it in step
// with host_arch, which tests the same macros.
std::uint16_t host_elf_machine() {
#if defined(__x86_64__)
    return EM_X86_64;
#elif defined(__aarch64__)
    return EM_AARCH64;
#elif defined(__riscv) && __riscv_xlen == 64
    return EM_RISCV;
#elif defined(__powerpc64__)
    return EM_PPC64;
#elif defined(__s390x__)
    return EM_S390;
#else
#error "unsupported architecture"
#endif
}

std::string_view host_arch() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__riscv) && __riscv_xlen == 64
    return "riscv64";
#elif defined(__powerpc64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Tested before the plain case, since __powerpc64__ is defined for both byte orders. The ELF
    // machine number is the same for both, and package_kind tells them apart by EI_DATA.
    return "ppc64le";
#elif defined(__powerpc64__)
    return "ppc64";
#elif defined(__s390x__)
    return "s390x";
#else
#error "unsupported architecture"
#endif
}

PackageKind package_kind(std::span<const std::uint8_t> bytes) {
    if (starts_with(bytes, {0x7F, 'E', 'L', 'F'})) {
        // A file cut off inside its header still counts as ELF, but is never accepted as
        // executable; this also keeps the reads below in bounds.
        if (bytes.size() < sizeof(Elf64_Ehdr)) return PackageKind::ForeignExecutable;
        const bool little = host_is_little_endian();
        // Both are single bytes, readable before the byte order is known; the wider header fields
        // are not.
        if (bytes[EI_CLASS] != ELFCLASS64 || bytes[EI_DATA] != (little ? ELFDATA2LSB : ELFDATA2MSB))
            return PackageKind::ForeignExecutable;
        Elf64_Ehdr header;
        std::memcpy(&header, bytes.data(), sizeof header);  // same byte order as this host, checked above
        if (header.e_machine != host_elf_machine()) return PackageKind::ForeignExecutable;
        // A shared library or an object file is not a program.
        if (header.e_type != ET_EXEC && header.e_type != ET_DYN) return PackageKind::ForeignExecutable;
        return PackageKind::Executable;
    }
    // Two bytes decide here; empty input or a lone "P" falls through to Unknown.
    if (starts_with(bytes, {'P', 'K'})) return PackageKind::Zip;
    if (starts_with(bytes, {'M', 'Z'})) return PackageKind::Nsis;
    if (starts_with(bytes, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1})) return PackageKind::Msi;
    return PackageKind::Unknown;
}

std::string InstallerCommand::parameters() const {
    std::string s;
    for (const auto& a : args) {
        if (!s.empty()) s.push_back(' ');
        s.append(a);
    }
    return s;
}

std::string quote_windows_arg(std::string_view arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(arg);
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless they precede a quote.
        if (c == '"') {
            // Doubles the pending backslashes and adds one to escape the quote: a\"b has one
            // pending, so three are written, giving "a\\\"b".
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, '\\');  // before the closing quote
    out.push_back('"');
    return out;
}

std::string msi_launch_args(const std::vector<std::string>& app_args) {
    std::string joined;
    for (const auto& a : app_args) {
        if (!joined.empty()) joined.push_back(' ');
        joined.append(quote_windows_arg(a));
    }
    // Doubling comes after joining, so it catches the quotes added above as well: the arguments a
    // b and c join to "a b" c and end as ""a b"" c.
    std::string escaped;
    for (char c : joined) {
        if (c == '"') escaped.push_back('"');
        escaped.push_back(c);
    }
    return escaped;
}

InstallerCommand msi_install_command(const std::optional<std::string>& systemroot, std::string_view package_path,
                                     const std::vector<std::string>& app_args) {
    InstallerCommand cmd;
    cmd.program = systemroot ? *systemroot + "\\System32\\msiexec.exe" : std::string("msiexec.exe");
    cmd.args = {"/i",
                quote_windows_arg(package_path),
                "/passive",
                "/promptrestart",
                "AUTOLAUNCHAPP=True",
                "LAUNCHAPPARGS=\"" + msi_launch_args(app_args) + "\""};
    return cmd;
}

InstallerCommand nsis_install_command(std::string_view installer_path, const std::vector<std::string>& app_args) {
    InstallerCommand cmd;
    cmd.program = std::string(installer_path);
    // /ARGS stays the last switch, since the application's own arguments follow it.
    cmd.args = {"/P", "/UPDATE", "/R", "/ARGS"};
    for (const auto& a : app_args) cmd.args.push_back(quote_windows_arg(a));
    return cmd;
}

}  // namespace caisse::updater
