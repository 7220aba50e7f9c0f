#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace caisse::updater {

enum class PackageKind {
    Executable,         // an ELF executable for this machine: replaces the running one
    ForeignExecutable,  // an ELF file for another machine or word size
    Zip,                // "PK": an archive holding a Windows installer
    Nsis,               // "MZ": a Windows executable installer
    Msi,                // a compound file (D0 CF 11 E0 A1 B1 1A E1)
    Unknown,
};

// Told apart by the first bytes only.
PackageKind package_kind(std::span<const std::uint8_t> bytes);

// The ELF machine number this host was built for (EM_X86_64, EM_AARCH64...).
std::uint16_t host_elf_machine();

// The architecture name as `uname -m` gives it, fixed at build time.
std::string_view host_arch();

// A program with its arguments, each already quoted as the Windows command
// line needs it.
struct InstallerCommand {
    std::string program;
    std::vector<std::string> args;
    // The arguments joined by single spaces, as the shell takes them.
    std::string parameters() const;
};

// One argument for a Windows command line (CommandLineToArgvW rules): left
// alone unless empty or holding blanks or quotes.
std::string quote_windows_arg(std::string_view arg);

// The application's own arguments inside LAUNCHAPPARGS="...": each quoted for
// the relaunched application, then every quote doubled for the MSI property.
std::string msi_launch_args(const std::vector<std::string>& app_args);

// msiexec in SYSTEMROOT\System32 (plain "msiexec.exe" without SYSTEMROOT),
// passive, relaunching the application with its arguments.
InstallerCommand msi_install_command(const std::optional<std::string>& systemroot, std::string_view package_path,
                                     const std::vector<std::string>& app_args);

// The NSIS installer itself: passive, update, relaunch with the arguments.
InstallerCommand nsis_install_command(std::string_view installer_path, const std::vector<std::string>& app_args);

}  // namespace caisse::updater
