/*
 * Implements byte streams over POSIX file descriptors, memory and AES-CBC data, plus whole-file
 * helpers built on FileStream. The Read methods share one rule that callers rely on: a result
 * shorter than asked means the data has ended. DecryptingStream pulls encrypted bytes from the
 * stream it owns and keeps the unread rest of one decrypted block between calls, so callers may
 * read in sizes that are not multiples of 16. WriteFileAtomic writes a temporary file completely
 * before renaming it over the target.
 */
#include "platform/assets/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace kavo::platform::assets {

namespace {
// Reads errno, so call it straight after the failing system call, before another call can
// overwrite the value.
std::string Describe(const std::string& what, const std::filesystem::path& path) {
    return what + " '" + path.string() + "': " + std::strerror(errno);
}
}  // namespace

FileStream::FileStream(const std::filesystem::path& path, FileMode mode, FileAccess access, FileShare,
                       int permissions)
    : m_path(path) {
    int flags = O_CLOEXEC;
    switch (access) {
        case FileAccess::Read:
            flags |= O_RDONLY;
            break;
        case FileAccess::Write:
            flags |= O_WRONLY;
            break;
        case FileAccess::ReadWrite:
            flags |= O_RDWR;
            break;
    }
    switch (mode) {
        case FileMode::CreateNew:
            flags |= O_CREAT | O_EXCL;
            break;
        case FileMode::Create:
            flags |= O_CREAT | O_TRUNC;
            break;
        case FileMode::Open:
            break;
        case FileMode::OpenOrCreate:
            flags |= O_CREAT;
            break;
        case FileMode::Truncate:
            flags |= O_TRUNC;
            break;
        case FileMode::Append:
            flags |= O_CREAT | O_APPEND;
            break;
    }
    // The modes refused here create anew, truncate or append. OpenOrCreate is allowed with Read: a
    // missing file is then created and reads as empty.
    if (access == FileAccess::Read && mode != FileMode::Open && mode != FileMode::OpenOrCreate) {
        throw ArgumentError("The file mode needs write access");
    }
    // The permissions count only when this call creates the file, and the process umask still
    // clears bits from them.
    m_fd = ::open(path.c_str(), flags, static_cast<mode_t>(permissions));
    if (m_fd < 0) {
        throw IoError(Describe(errno == ENOENT ? "Could not find file" : "Could not open file", path));
    }
    struct stat st {};
    // A folder can be opened read-only like a file, so it has to be caught here. The destructor
    // does not run when a constructor throws, hence the explicit close.
    if (::fstat(m_fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        throw IoError("Could not open file '" + path.string() + "': it is a folder");
    }
}

FileStream::~FileStream() {
    Close();
}

// One system read may return less than asked before the end, say 4096 of 10000 bytes. The loop
// goes on until count is reached or read returns 0, and retries when a signal interrupts it.
std::size_t FileStream::Read(std::uint8_t* buffer, std::size_t count) {
    if (m_fd < 0) throw IoError("Cannot read a closed file stream");
    std::size_t total = 0;
    while (total < count) {
        ssize_t n = ::read(m_fd, buffer + total, count - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IoError(Describe("Could not read file", m_path));
        }
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
    }
    return total;
}

// The system may accept only part of the data, so the loop moves on by what was taken. When a
// later round fails, the bytes of earlier rounds are already written.
void FileStream::Write(const std::uint8_t* data, std::size_t count) {
    if (m_fd < 0) throw IoError("Cannot write a closed file stream");
    while (count > 0) {
        ssize_t n = ::write(m_fd, data, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IoError(Describe("Could not write file", m_path));
        }
        data += n;
        count -= static_cast<std::size_t>(n);
    }
}

void FileStream::Flush() {
    if (m_fd >= 0 && ::fsync(m_fd) != 0) throw IoError(Describe("Could not flush file", m_path));
}

std::optional<std::uint64_t> FileStream::Length() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

// Returns 0 for a closed or unseekable file too, so 0 alone does not prove that the stream is at
// its start.
std::uint64_t FileStream::Position() const {
    off_t p = m_fd < 0 ? -1 : ::lseek(m_fd, 0, SEEK_CUR);
    return p < 0 ? 0 : static_cast<std::uint64_t>(p);
}

void FileStream::Seek(std::uint64_t position) {
    if (m_fd < 0 || ::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) < 0) {
        throw IoError(Describe("Could not seek in file", m_path));
    }
}

void FileStream::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        // Makes a second Close, such as the destructor's, do nothing; the old number may by then
        // belong to another open file.
        m_fd = -1;
    }
}

std::size_t MemoryStream::Read(std::uint8_t* buffer, std::size_t count) {
    // m_position never passes the size, so the subtraction cannot wrap; at the end n is 0.
    std::size_t n = std::min(count, m_data.size() - m_position);
    if (n > 0) std::memcpy(buffer, m_data.data() + m_position, n);
    m_position += n;
    return n;
}

DecryptingStream::DecryptingStream(std::unique_ptr<Stream> source, const AesKeyIv& key)
    : m_source(std::move(source)), m_cipher(key) {}

std::size_t DecryptingStream::ReadFull(std::uint8_t* buffer, std::size_t count) {
    std::size_t total = 0;
    while (total < count) {
        std::size_t n = m_source->Read(buffer + total, count - total);
        if (n == 0) break;
        total += n;
    }
    return total;
}

// Serves leftover plain bytes first, then whole blocks, then part of one more block. A first Read
// of 40 decrypts 32 bytes in the caller's buffer, decrypts the third block into m_block and hands
// out 8 of its bytes; the other 8 wait for the next call. Blocks must reach the cipher in source
// order because CBC combines each with the ciphertext before it.
std::size_t DecryptingStream::Read(std::uint8_t* buffer, std::size_t count) {
    if (!m_source) throw IoError("Cannot read a closed stream");
    std::size_t total = 0;
    while (total < count && m_blockPos < m_blockLen)
        buffer[total++] = m_block[m_blockPos++];
    if (total == count) return total;
    // Whole blocks go straight into the caller's buffer and are decrypted in place.
    std::size_t want = (count - total) & ~std::size_t{15};
    if (want > 0) {
        std::size_t got = ReadFull(buffer + total, want);
        if (got % 16 != 0) throw FormatError("The encrypted data ends inside a 16-byte block");
        m_cipher.Decrypt(buffer + total, buffer + total, got);
        total += got;
        // The source ended exactly between two blocks, so this is a normal short read.
        if (got < want) return total;
    }
    if (total < count) {
        // m_block can be overwritten here: the first loop has emptied it, or this point would not
        // be reached.
        std::size_t got = ReadFull(m_block, 16);
        if (got == 0) return total;
        if (got != 16) throw FormatError("The encrypted data ends inside a 16-byte block");
        m_cipher.Decrypt(m_block, m_block, 16);
        m_blockPos = 0;
        m_blockLen = 16;
        while (total < count && m_blockPos < m_blockLen)
            buffer[total++] = m_block[m_blockPos++];
    }
    return total;
}

void DecryptingStream::Close() {
    // The source is closed but kept, so Length and IsClosed can still ask it.
    if (m_source) m_source->Close();
}

Bytes ReadFileBytes(const std::filesystem::path& path) {
    FileStream file(path);
    Bytes data(file.Length().value_or(0));
    std::size_t n = file.Read(data.data(), data.size());
    // Catches a file that shrank after its length was taken; bytes appended since then are not
    // read.
    if (n != data.size()) throw IoError("The file '" + path.string() + "' changed while it was read");
    return data;
}

std::string ReadFileText(const std::filesystem::path& path) {
    Bytes data = ReadFileBytes(path);
    return std::string(data.begin(), data.end());
}

void WriteFileAtomic(const std::filesystem::path& path, ByteSpan data, bool privateFile) {
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::filesystem::path temp = path;
    // The process id and the counter keep writers in different processes and threads apart, and
    // staying in the same folder lets rename replace the target in one step.
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    try {
        FileStream file(temp, FileMode::CreateNew, FileAccess::Write, FileShare::None,
                        privateFile ? 0600 : 0644);
        file.Write(data.data(), data.size());
        // The data must be on disk before the rename makes it visible.
        file.Flush();
        file.Close();
    } catch (...) {
        // The stream is already destroyed here, so its descriptor is closed before the partial
        // file is removed.
        std::filesystem::remove(temp, ec);
        throw;
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        throw IoError("Could not replace '" + path.string() + "'");
    }
}

}  // namespace kavo::platform::assets
