// SPDX-License-Identifier: GPL-3.0-or-later
// A bare merge, to show what this machine's memory and disk allow: both
// files are kept as the bytes they are (no UTF-8 check, no UTF-16), lines
// are views of them, blocks are matched by number lines as in the plain
// merge but nothing is renumbered, and the result is saved as durably as
// srtpair-cli saves it (temporary file, fdatasync, rename), once the merge is
// done (srtpair-cli writes while it merges). Not a product:
// its output is not that of srtpair-cli on every input.
//   srtpair-bare-merge SRT1 SRT2 OUT

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::perror(what);
    std::exit(1);
}

// The whole file in a block offered huge pages, as srtpair's stores are.
std::string_view ReadAll(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0)
        Fail(path);
    const size_t size = size_t(info.st_size);
    void* block = ::mmap(nullptr, size + 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        Fail("mmap");
    ::madvise(block, size + 1, MADV_HUGEPAGE);
    char* bytes = static_cast<char*>(block);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, bytes + got, size - got);
        if (n < 0)
            Fail(path);
        if (n == 0)
            break;
        got += size_t(n);
    }
    ::close(fd);
    return std::string_view(bytes, got);
}

std::vector<std::string_view> Lines(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<std::string_view> lines;
    lines.reserve(text.size() / 16);
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32)
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32)
        s.remove_suffix(1);
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: srtpair-bare-merge SRT1 SRT2 OUT\n");
        return 2;
    }
    std::vector<std::string_view> lead, follow;
    std::thread first([&] { lead = Lines(ReadAll(argv[1])); });
    follow = Lines(ReadAll(argv[2]));
    first.join();

    std::vector<std::string> numbers;
    numbers.reserve(lead.size() / 2 + 2);
    std::vector<std::string_view> out;
    out.reserve(lead.size() + follow.size());
    size_t i = 0, j = 0;
    for (long n = 1; i < lead.size() && j < follow.size();) {
        const std::string number = std::to_string(n);
        if (Trim(lead[i]) != number) {
            ++i;
            continue;
        }
        numbers.push_back(number);
        out.push_back(numbers.back());
        if (++i < lead.size())
            out.push_back(Trim(lead[i]));
        while (++i < lead.size() && !Trim(lead[i]).empty())
            out.push_back(Trim(lead[i]));
        while (j < follow.size() && Trim(follow[j]) != number)
            ++j;
        if (j >= follow.size())
            break;
        const std::string next = std::to_string(n + 1);
        for (j += 2; j < follow.size() && !Trim(follow[j]).empty() && Trim(follow[j]) != next; ++j)
            out.push_back(Trim(follow[j]));
        out.push_back(std::string_view());
        ++n;
    }

    const std::string temporary = std::string(argv[3]) + ".bare-tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail(temporary.c_str());
    std::string piece = "\xEF\xBB\xBF";
    piece.reserve(size_t(1) << 21);
    const auto flush = [&] {
        if (::write(fd, piece.data(), piece.size()) != ssize_t(piece.size()))
            Fail("write");
        piece.clear();
    };
    for (const std::string_view line : out) {
        piece.append(line);
        piece.append("\r\n");
        if (piece.size() >= (size_t(1) << 20))
            flush();
    }
    flush();
    if (::fdatasync(fd) != 0 || ::close(fd) != 0 || ::rename(temporary.c_str(), argv[3]) != 0)
        Fail(argv[3]);
    std::_Exit(0);
}
