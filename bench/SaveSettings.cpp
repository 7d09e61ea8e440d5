// Times saves of the sealed settings for two documents that re-indenting used to hurt: a
// 31 KB indented one and a deeply nested one. Prints, for each, the size of config.xml, the
// size of the saved text and the median time of one change and save.
// Usage: bench_save_settings [COUNT]
#include "config/VORNXMLSecureConfig.h"
#include "platform/system/BinaryFile.h"
#include "tests/support/fakes/FixedMachineIdentity.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Appends one UserInfo line per step until the text reaches bytes. The result overshoots by up to
// one line, plus the closing tags.
std::string IndentedDocument(std::size_t bytes) {
    std::string document = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<VORNClientConfig>\n"
                           "    <Style ConPrompt=\"true\" AutoLogon=\"false\"/>\n    <Log>\n";
    for (int i = 0; document.size() < bytes; ++i) {
        document += "        <UserInfo Username=\"user" + std::to_string(i) +
                    "\" Access=\"domestic\" Password=\"password-" + std::to_string(i) + "\"/>\n";
    }
    return document + "    </Log>\n</VORNClientConfig>\n";
}

// All on one line without white space: depth 2 gives <n><n></n></n> inside the root.
std::string NestedDocument(int depth) {
    std::string document =
        "<VORNClientConfig><Style ConPrompt=\"true\" AutoLogon=\"false\"/><Log/>";
    for (int i = 0; i < depth; ++i) {
        document += "<n>";
    }
    for (int i = 0; i < depth; ++i) {
        document += "</n>";
    }
    return document + "</VORNClientConfig>";
}

bool Measure(const char* name, const std::string& document, int count) {
    // The folder is named after the process id, so runs going on at the same time use different
    // folders.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vorn-bench-save-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const platform::CFixedMachineIdentity machine("3d1219c7c4c5404aaa1f6d2a48adfda4");
    // The file is written with mode 0600 before the store exists; Open then reads it. Each step
    // runs only while every earlier one succeeded.
    bool done = platform::WriteFileAtomically(folder / "config.xml", document, 0600);
    config::CVORNXMLSecureConfig store(folder, machine);
    done = done && store.Open();
    std::vector<double> millis;
    // The first failure ends the rounds.
    for (int i = 0; done && i < count; ++i) {
        config::UserInfo user;
        user.username.Assign("bench");
        // Access alternates between 0 and 1, so consecutive rounds never add the same values.
        user.access = i % 2;
        // Each timing covers both the AddUser and the Save.
        const auto start = std::chrono::steady_clock::now();
        done = store.AddUser(user) && store.Save();
        millis.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::string saved;
    done = done && store.GetXml(saved);
    // The folder is removed whatever the outcome; Problem is read from the store afterwards.
    std::filesystem::remove_all(folder);
    if (!done) {
        std::fprintf(stderr, "%s: %s\n", name, store.Problem().c_str());
        return false;
    }
    // count is at least 1 here because main raises it, so index count / 2 exists: 20 rounds give
    // index 10, the 11th smallest.
    std::nth_element(millis.begin(), millis.begin() + count / 2, millis.end());
    std::printf("%s: config.xml %zu bytes, saved %zu bytes, median save %.2f ms over %d\n", name,
                document.size(), saved.size(), millis[static_cast<std::size_t>(count / 2)], count);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Defaults to 20 rounds; a given value below 1 becomes 1.
    const int count = argc > 1 ? std::max(1, std::stoi(argv[1])) : 20;
    const bool indented =
        Measure("indented 31 KB", IndentedDocument(std::size_t{31} * 1024), count);
    // Both measurements run even when the first fails, because each result is stored before the
    // two are combined.
    const bool nested = Measure("nested 1000 deep", NestedDocument(1000), count);
    return indented && nested ? 0 : 1;
}
