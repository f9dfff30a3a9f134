// Byte streams the asset system reads bundles through: plain files, memory and AES-CBC decryption.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/assets/crypto.h"
#include "platform/core/errors.h"

namespace kavo::platform::assets {

// A file that cannot be opened, read or written.
class IoError : public Error {
  public:
    using Error::Error;
};

class Stream {
  public:
    virtual ~Stream() = default;
    // Reads up to `count` bytes; fewer only at the end of the data; 0 at the end.
    virtual std::size_t Read(std::uint8_t* buffer, std::size_t count) = 0;
    // Total length when known.
    virtual std::optional<std::uint64_t> Length() const { return std::nullopt; }
    virtual void Close() {}
    virtual bool IsClosed() const { return false; }
};

enum class FileMode { CreateNew, Create, Open, OpenOrCreate, Truncate, Append };
enum class FileAccess { Read, Write, ReadWrite };
// Sharing has no meaning on this platform; it is accepted and ignored.
enum class FileShare { None, Read, Write, ReadWrite, Delete };

class FileStream : public Stream {
  public:
    // Throws IoError when the file cannot be opened as asked.
    FileStream(const std::filesystem::path& path, FileMode mode = FileMode::Open,
               FileAccess access = FileAccess::Read, FileShare share = FileShare::Read,
               int permissions = 0644);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    std::size_t Read(std::uint8_t* buffer, std::size_t count) override;
    void Write(const std::uint8_t* data, std::size_t count);
    // Forces written data to the disk.
    void Flush();
    std::optional<std::uint64_t> Length() const override;
    std::uint64_t Position() const;
    void Seek(std::uint64_t position);
    void Close() override;
    bool IsClosed() const override { return m_fd < 0; }
    const std::filesystem::path& Path() const { return m_path; }

  private:
    std::filesystem::path m_path;
    int m_fd = -1;
};

class MemoryStream : public Stream {
  public:
    explicit MemoryStream(Bytes data) : m_data(std::move(data)) {}
    std::size_t Read(std::uint8_t* buffer, std::size_t count) override;
    std::optional<std::uint64_t> Length() const override { return m_data.size(); }

  private:
    Bytes m_data;
    std::size_t m_position = 0;
};

// Reads an AES-128-CBC stream and hands out the plain bytes (zero padding included). Owns its source and
// closes it when closed. A source that ends inside a block throws FormatError.
class DecryptingStream : public Stream {
  public:
    DecryptingStream(std::unique_ptr<Stream> source, const AesKeyIv& key);
    std::size_t Read(std::uint8_t* buffer, std::size_t count) override;
    std::optional<std::uint64_t> Length() const override {
        return m_source ? m_source->Length() : std::nullopt;
    }
    void Close() override;
    bool IsClosed() const override { return !m_source || m_source->IsClosed(); }

  private:
    std::size_t ReadFull(std::uint8_t* buffer, std::size_t count);

    std::unique_ptr<Stream> m_source;
    AesCbcDecryptor m_cipher;
    std::uint8_t m_block[16] = {};
    std::size_t m_blockPos = 0;
    std::size_t m_blockLen = 0;
};

// Whole-file helpers. Reads throw IoError.
Bytes ReadFileBytes(const std::filesystem::path& path);
std::string ReadFileText(const std::filesystem::path& path);
// Writes to a temporary file beside `path`, flushes it and renames it over `path`: readers see the old file
// or the new one, never a part. Creates missing parent folders. Throws IoError.
// `privateFile` creates it readable by the owner only (keys).
void WriteFileAtomic(const std::filesystem::path& path, ByteSpan data, bool privateFile = false);

}  // namespace kavo::platform::assets
