/*
 * Gives the updater tests their files, encodings, signatures and sample programs. Signing goes
 * through the external minisign command: a key object keeps its key pair in its own temporary
 * directory, writes the data there, runs the command and reads the signature file back. A command
 * that cannot start or that fails throws, so a test stops there and does not go on with a missing
 * signature.
 */
#include "support.hpp"

#include <elf.h>
#include <fcntl.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "updater/package.hpp"

extern char** environ;

namespace caisse::updater::testing {

namespace {

// Runs a command found through PATH and waits for it. The argument pointers refer to the strings
// in argv, which outlive the call, and the list must end in a null pointer.
void run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With /dev/null as input, a command that asks a question reads end of file and cannot hang
    // the tests. Standard error stays connected, so its messages reach the test log.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself and does not promise to set errno, so rc is
    // what strerror needs.
    if (rc != 0)
        throw std::runtime_error("cannot run " + argv[0] +
                                 " (install Debian's minisign package): " + std::strerror(rc));
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal counts as failure, just like a non-zero exit code.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(argv[0] + " failed");
}

}  // namespace

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const fs::path& p, std::string_view content) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string base64(std::string_view data) {
    if (sodium_init() < 0) throw std::runtime_error("sodium_init failed");
    // The length from sodium includes the terminating zero: 3 bytes need 4 characters plus 1. The
    // resize below drops it, so the result holds text only.
    std::string out(sodium_base64_encoded_len(data.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// The directory iterator has no fixed order, so a comparison with more than one name must sort
// first.
std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

MinisignKey::MinisignKey() {
    // -W creates the secret key without a password, so signing later needs no input.
    run({"minisign", "-G", "-W", "-p", (dir_ / "key.pub").string(), "-s", (dir_ / "key.sec").string()});
}

std::string MinisignKey::public_key_base64() const { return base64(read_file(dir_ / "key.pub")); }

std::string MinisignKey::sign(std::string_view data, bool legacy, std::string_view trusted_comment) const {
    // Every call overwrites the same data and signature files, so one key must not sign from two
    // threads at once.
    write_file(dir_ / "data", data);
    std::vector<std::string> argv = {"minisign", "-S",
                                     "-s",       (dir_ / "key.sec").string(),
                                     "-m",       (dir_ / "data").string(),
                                     "-x",       (dir_ / "data.sig").string(),
                                     "-t",       std::string(trusted_comment)};
    if (legacy) argv.push_back("-l");
    run(argv);
    return read_file(dir_ / "data.sig");
}

std::string MinisignKey::sign_file_base64(std::string_view data, std::string_view file_name) const {
    // A folder of its own keeps file_name from clashing with the key files. Without -x, minisign
    // writes the signature next to the file with .minisig added; both are removed once it has been
    // read.
    fs::path folder = dir_ / "release";
    fs::create_directories(folder);
    fs::path file = folder / std::string(file_name);
    write_file(file, data);
    run({"minisign", "-S", "-s", (dir_ / "key.sec").string(), "-m", file.string()});
    std::string signature = read_file(file.string() + ".minisig");
    fs::remove(file);
    fs::remove(file.string() + ".minisig");
    return base64(signature);
}

std::string elf_program(std::size_t size, char fill) {
    Elf64_Ehdr h{};
    std::memcpy(h.e_ident, ELFMAG, SELFMAG);
    h.e_ident[EI_CLASS] = ELFCLASS64;
    h.e_ident[EI_DATA] = ELFDATA2LSB;
    h.e_ident[EI_VERSION] = EV_CURRENT;
    // ET_DYN is also the type of position-independent executables, so this counts as a program.
    h.e_type = ET_DYN;
    h.e_machine = host_elf_machine();
    h.e_version = EV_CURRENT;
    h.e_ehsize = sizeof h;
    std::string out(reinterpret_cast<const char*>(&h), sizeof h);
    // The header is never cut: a size of 10 still gives 64 bytes, while 4096 gives the header and
    // 4032 fill characters.
    if (size > out.size()) out.append(size - out.size(), fill);
    return out;
}

}  // namespace caisse::updater::testing
