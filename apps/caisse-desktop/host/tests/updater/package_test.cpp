/*
 * Checks how a downloaded package is classified from its first bytes, and how the Windows
 * installer command lines are put together. The classification cases start from one valid ELF
 * header and change a single property each, so a wrong result points at that property. The command
 * line cases compare whole strings, because the quoting rules nest and one misplaced quote changes
 * what the relaunched program receives.
 */
#include <elf.h>
#include <gtest/gtest.h>
#include <cstddef>
#include <cstring>

#include "support.hpp"
#include "updater/package.hpp"

namespace caisse::updater {
namespace {

using testing::bytes_of;
using testing::elf_program;

PackageKind kind_of(const std::string& s) { return package_kind(bytes_of(s)); }

// Works on its own copy, so the shared elf sample stays intact for the other cases.
std::string with_byte(std::string s, std::size_t at, unsigned char v) {
    s[at] = static_cast<char>(v);
    return s;
}

TEST(PackageKind, ToldApartByFirstBytes) {
    const std::string elf = elf_program();
    // Picks whichever of the two machines is not the host, so the case is foreign on x86-64 and on
    // ARM64 alike.
    const std::uint16_t other_machine = host_elf_machine() == EM_X86_64 ? EM_AARCH64 : EM_X86_64;
    std::string foreign_machine = elf;
    std::memcpy(foreign_machine.data() + offsetof(Elf64_Ehdr, e_machine), &other_machine, 2);
    std::string shared_object = elf;
    // ET_REL marks a relocatable object, which cannot be run even though its machine, class and
    // byte order match.
    const std::uint16_t rel = ET_REL;
    std::memcpy(shared_object.data() + offsetof(Elf64_Ehdr, e_type), &rel, 2);

    // The 20-byte cut keeps the ELF magic but not the full 64-byte header, so it counts as a
    // foreign program and not as unknown. The MSI signature needs all eight bytes; its first four
    // alone are unknown.
    struct Case {
        const char* name;
        std::string bytes;
        PackageKind expected;
    } cases[] = {
        {"program for this machine", elf, PackageKind::Executable},
        {"other machine", foreign_machine, PackageKind::ForeignExecutable},
        {"32-bit", with_byte(elf, EI_CLASS, ELFCLASS32), PackageKind::ForeignExecutable},
        {"big-endian", with_byte(elf, EI_DATA, ELFDATA2MSB), PackageKind::ForeignExecutable},
        {"object file", shared_object, PackageKind::ForeignExecutable},
        {"cut-off header", elf.substr(0, 20), PackageKind::ForeignExecutable},
        {"zip", "PK\x03\x04rest", PackageKind::Zip},
        {"nsis", "MZ\x90\x00", PackageKind::Nsis},
        {"msi", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1rest", PackageKind::Msi},
        {"msi cut short", "\xD0\xCF\x11\xE0", PackageKind::Unknown},
        {"text", "#!/bin/sh\necho hi\n", PackageKind::Unknown},
        {"empty", "", PackageKind::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(kind_of(c.bytes), c.expected) << c.name;
}

// Backslashes are literal unless they stand before a quote, so the plain path stays as it is while
// a trailing one inside quotes is doubled.
TEST(WindowsCommandLine, QuotesOnlyWhatNeedsIt) {
    struct Case {
        const char* arg;
        const char* expected;
    } cases[] = {
        {"--minimized", "--minimized"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir with space\\", "\"C:\\dir with space\\\\\""},  // trailing backslash doubled before the quote
        {"C:\\plain\\path", "C:\\plain\\path"},
    };
    for (const auto& c : cases) EXPECT_EQ(quote_windows_arg(c.arg), c.expected) << c.arg;
}

// The arguments are quoted twice. First a"b becomes "a\"b" by the program's own rules, then every
// quote is doubled because the whole list sits inside the quoted LAUNCHAPPARGS value, giving
// ""a\""b"".
TEST(WindowsCommandLine, MsiRunsPassiveAndRelaunchesWithTheArguments) {
    auto cmd = msi_install_command(std::string("C:\\Windows"), "C:\\Users\\Jo Do\\Temp\\pelzo.msi",
                                   {"--kiosk", "two words", "a\"b"});
    EXPECT_EQ(cmd.program, "C:\\Windows\\System32\\msiexec.exe");
    EXPECT_EQ(cmd.parameters(),
              "/i \"C:\\Users\\Jo Do\\Temp\\pelzo.msi\" /passive /promptrestart AUTOLAUNCHAPP=True "
              "LAUNCHAPPARGS=\"--kiosk \"\"two words\"\" \"\"a\\\"\"b\"\"\"");

    // Without a Windows directory the bare program name is used, and LAUNCHAPPARGS is still
    // written with an empty value.
    auto bare = msi_install_command(std::nullopt, "C:\\T\\p.msi", {});
    EXPECT_EQ(bare.program, "msiexec.exe");
    EXPECT_EQ(bare.parameters(), "/i C:\\T\\p.msi /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"");
}

TEST(WindowsCommandLine, NsisRunsItselfPassiveWithUpdateAndRelaunch) {
    // /ARGS comes last and the arguments follow it directly, so one level of quoting is enough
    // here.
    auto cmd = nsis_install_command("C:\\T\\pelzo-setup.exe", {"--kiosk", "two words"});
    EXPECT_EQ(cmd.program, "C:\\T\\pelzo-setup.exe");
    EXPECT_EQ(cmd.parameters(), "/P /UPDATE /R /ARGS --kiosk \"two words\"");
    EXPECT_EQ(nsis_install_command("C:\\T\\s.exe", {}).parameters(), "/P /UPDATE /R /ARGS");
}

}  // namespace
}  // namespace caisse::updater
