// One parse of a call's JSON text, as the host reads it: the floor's C++ part.
//   parse_once <file> <runs>  prints the median milliseconds
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> ms;
    for (int i = 0, n = std::stoi(argv[2]); i < n; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        auto value = nlohmann::ordered_json::parse(text);
        const auto t1 = std::chrono::steady_clock::now();
        if (!value.is_object()) return 1;
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    std::cout << ms[ms.size() / 2] << "\n";
}
