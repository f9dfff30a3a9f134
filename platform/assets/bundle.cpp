/*
 * Packs named entries into one byte container and turns such a container back into a bundle
 * object. The memory, file and stream loads all go through AssetBundleCreateRequest, which reads
 * the header, then the rest in pieces, then checks and indexes the whole. The finished bundle
 * takes over the bytes it read, and LoadAsset cuts assets out of them on demand until Unload drops
 * them.
 */
#include "platform/assets/bundle.h"

#include <cstring>
#include <set>

#include "platform/assets/names.h"
#include "platform/core/safe_names.h"

namespace kavo::platform::assets {

namespace {
constexpr char kMagic[8] = {'K', 'V', 'B', 'U', 'N', 'D', 'L', 'E'};
constexpr std::uint32_t kFormat = 1;
constexpr std::size_t kPieceSize = std::size_t{4} << 20;

// Builds the number lowest byte first, so the bytes 34 12 (hex) give 0x1234. The caller must have
// made sure that `size` bytes are there.
std::uint64_t Get(const std::uint8_t* p, int size) {
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value |= std::uint64_t{p[i]} << (8 * i);
    return value;
}

// Marks messages worded in this code, which OnUpdate reports as they stand; other exceptions go
// through DescribeException. Its catch clause must stay ahead of the one for std::exception.
class Failure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
}  // namespace

Bytes WriteBundleContainer(const std::vector<BundleEntryData>& entries) {
    std::set<std::string> seen;
    std::size_t tableSize = 0;
    std::size_t dataSize = 0;
    for (const auto& e : entries) {
        // The location's length is stored in two bytes, hence the 0xffff limit.
        if (!IsValidLocation(e.location) || e.location.size() > 0xffff) {
            throw ArgumentError("Invalid asset location '" + e.location + "'");
        }
        if (!seen.insert(e.location).second)
            throw ArgumentError("Duplicate asset location '" + e.location + "'");
        tableSize += 2 + e.location.size() + 1 + 8 + 8;
        dataSize += e.data.size();
    }
    // Sizes are summed first because the header and the table hold the total and the data offsets.
    // One entry "a.txt" with 10 data bytes takes 2 + 5 + 1 + 8 + 8 = 24 table bytes, so the total
    // is 24 + 24 + 10 = 58.
    std::uint64_t total = kBundleHeaderSize + tableSize + dataSize;
    Bytes out(total);
    std::size_t pos = 0;
    auto put = [&](std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            out[pos++] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    auto copy = [&](const void* data, std::size_t size) {
        // An empty vector may hand out a null pointer, which memcpy must not get even for zero
        // bytes.
        if (size > 0) std::memcpy(out.data() + pos, data, size);
        pos += size;
    };
    copy(kMagic, 8);
    put(kFormat, 4);
    put(entries.size(), 4);
    put(total, 8);
    // Offsets count from the start of the container, not of the data area: 48 for the single
    // "a.txt" entry.
    std::uint64_t offset = kBundleHeaderSize + tableSize;
    for (const auto& e : entries) {
        put(e.location.size(), 2);
        copy(e.location.data(), e.location.size());
        put(static_cast<std::uint64_t>(e.kind), 1);
        put(offset, 8);
        put(e.data.size(), 8);
        offset += e.data.size();
    }
    // The data must follow in the same order as the table, since the offsets were added up in that
    // order.
    for (const auto& e : entries)
        copy(e.data.data(), e.data.size());
    return out;
}

AssetBundle::AssetBundle(std::string name, Bytes content, std::uint32_t crc,
                         std::map<std::string, Entry> entries)
    : EngineObject(std::move(name)),
      m_content(std::move(content)),
      m_contentCrc(crc),
      m_entries(std::move(entries)) {}

BundleLoadResult AssetBundle::LoadFromMemory(ByteSpan container, std::uint32_t crc, std::string name) {
    // The stream gets its own copy of the bytes, so `container` is needed only during the call.
    MemoryStream stream(Bytes(container.begin(), container.end()));
    return LoadFromStream(stream, crc, std::move(name));
}

BundleLoadResult AssetBundle::LoadFromStream(Stream& stream, std::uint32_t crc, std::string name) {
    auto request = std::make_shared<AssetBundleCreateRequest>(stream, crc, std::move(name));
    request->WaitForAsyncComplete();
    return {request->GetAssetBundle(), request->Error()};
}

BundleLoadResult AssetBundle::LoadFromFile(const std::filesystem::path& path, std::uint32_t crc,
                                           std::string name) {
    try {
        FileStream file(path);
        return LoadFromStream(file, crc, std::move(name));
    } catch (const std::exception& e) {
        // This catches a file that cannot be opened; failures while reading or parsing are already
        // turned into an error by the request.
        return {nullptr, e.what()};
    }
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromStreamAsync(Stream& stream, std::uint32_t crc,
                                                                           std::string name) {
    auto request = std::make_shared<AssetBundleCreateRequest>(stream, crc, std::move(name));
    OperationSystem::StartOperation(request);
    return request;
}

std::optional<AssetKind> AssetBundle::KindOf(const std::string& location) const {
    auto it = m_entries.find(location);
    if (it == m_entries.end()) return std::nullopt;
    return it->second.kind;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    for (const auto& [location, entry] : m_entries)
        names.push_back(location);
    return names;
}

std::shared_ptr<Asset> AssetBundle::LoadAsset(const std::string& location) {
    // Unload empties m_content but leaves m_entries filled, so a lookup after it would still find
    // an offset into bytes that are gone.
    if (!IsAlive()) return nullptr;
    auto cached = m_assets.find(location);
    if (cached != m_assets.end()) return cached->second;
    auto it = m_entries.find(location);
    if (it == m_entries.end()) return nullptr;
    const Entry& e = it->second;
    // No range check is needed here: Parse accepts only entries that lie inside the content.
    auto first = m_content.begin() + static_cast<std::ptrdiff_t>(e.offset);
    auto asset = CreateAsset(e.kind, location, Bytes(first, first + static_cast<std::ptrdiff_t>(e.length)));
    // Stored only after CreateAsset has returned, so content that throws is tried again on the
    // next call.
    m_assets.emplace(location, asset);
    return asset;
}

void AssetBundle::Unload() {
    // Callers may still share these assets, so each is unloaded explicitly; dropping the map's
    // references alone would not do it.
    for (auto& [location, asset] : m_assets)
        asset->Unload();
    m_assets.clear();
    m_content.clear();
    m_content.shrink_to_fit();
    MarkDestroyed();
}

AssetBundleCreateRequest::AssetBundleCreateRequest(Stream& stream, std::uint32_t crc, std::string name)
    : m_stream(&stream), m_crc(crc), m_name(std::move(name)) {}

void AssetBundleCreateRequest::OnUpdate() {
    try {
        // At least one piece per step, then more while the frame's time slice lasts.
        do {
            ReadPiece();
            // m_total stays 0 until the header has been accepted. A container without entries is
            // complete at once, with both values at 24.
            if (m_total > 0 && m_filled == m_total) {
                Parse();
                return;
            }
        } while (!OperationSystem::IsBusy());
    } catch (const Failure& e) {
        Fail("The bundle '" + m_name + "' cannot be loaded: " + e.what());
    } catch (const std::exception& e) {
        Fail("The bundle '" + m_name + "' cannot be loaded: " + DescribeException(e));
    }
}

void AssetBundleCreateRequest::ReadPiece() {
    if (m_total == 0) {
        m_data.resize(kBundleHeaderSize);
        // A stream may return fewer bytes than asked for, so the header is gathered in a loop;
        // zero bytes means the end.
        while (m_filled < kBundleHeaderSize) {
            std::size_t n = m_stream->Read(m_data.data() + m_filled, kBundleHeaderSize - m_filled);
            if (n == 0) throw Failure("the data is truncated (no complete header)");
            m_filled += n;
        }
        if (std::memcmp(m_data.data(), kMagic, 8) != 0) {
            throw Failure("the data is not a bundle (wrong key or damaged file)");
        }
        if (Get(m_data.data() + 8, 4) != kFormat) throw Failure("unknown bundle format");
        std::uint64_t total = Get(m_data.data() + 16, 8);
        // The lower limit also keeps m_total from being 0 again, which would make the next step
        // read a header; the upper one bounds the resize below.
        if (total < kBundleHeaderSize || total > kMaxBundleSize) throw Failure("invalid declared length");
        // A stream may be longer than declared: 58 bytes padded to 64 by the cipher pass. Streams
        // that do not know their length are caught by the read that returns nothing.
        if (auto length = m_stream->Length(); length && total > *length) {
            throw Failure("the data is truncated (declares " + std::to_string(total) + " bytes, holds " +
                          std::to_string(*length) + ")");
        }
        m_total = total;
        m_data.resize(total);
        SetProgress(static_cast<float>(m_filled) / static_cast<float>(m_total));
        return;
    }
    // Capped at the declared end, so padding is not read. With full reads, a 10 MiB container
    // arrives as the header, two pieces of 4 MiB and one of 2 MiB less 24 bytes.
    std::size_t want = std::min<std::uint64_t>(kPieceSize, m_total - m_filled);
    std::size_t n = m_stream->Read(m_data.data() + m_filled, want);
    if (n == 0) throw Failure("the data is truncated (ends after " + std::to_string(m_filled) + " bytes)");
    m_filled += n;
    SetProgress(static_cast<float>(m_filled) / static_cast<float>(m_total));
}

void AssetBundleCreateRequest::Parse() {
    std::uint32_t actual = Crc32(m_data);
    if (m_crc != 0 && actual != m_crc) throw Failure("CRC mismatch (content changed or wrong key)");
    const std::uint8_t* p = m_data.data();
    // The count is not used to reserve memory; one that is too large stops at need() when the
    // bytes run out.
    std::uint64_t count = Get(p + 12, 4);
    std::size_t pos = kBundleHeaderSize;
    auto need = [&](std::size_t n) {
        // `pos` never passes m_total, so the subtraction cannot wrap.
        if (m_total - pos < n) throw Failure("the entry table runs past the declared length");
    };
    std::map<std::string, AssetBundle::Entry> entries;
    for (std::uint64_t i = 0; i < count; ++i) {
        need(2);
        std::size_t length = static_cast<std::size_t>(Get(p + pos, 2));
        pos += 2;
        // The 17 bytes after the location are the kind (1), the offset (8) and the size (8).
        need(length + 17);
        std::string location(reinterpret_cast<const char*>(p + pos), length);
        pos += length;
        std::uint64_t kind = p[pos++];
        std::uint64_t offset = Get(p + pos, 8);
        std::uint64_t size = Get(p + pos + 8, 8);
        pos += 16;
        if (!IsValidLocation(location)) throw Failure("an entry has an invalid location");
        if (kind > static_cast<std::uint64_t>(kLastAssetKind)) throw Failure("an entry has an unknown kind");
        // Testing the offset first keeps the subtraction from wrapping, and avoids a sum that
        // could overflow. With a total of 58 and an offset of 48, a size of 10 passes and 11
        // fails.
        if (offset > m_total || size > m_total - offset)
            throw Failure("an entry runs past the declared length");
        AssetBundle::Entry entry{static_cast<AssetKind>(kind), static_cast<std::size_t>(offset),
                                 static_cast<std::size_t>(size)};
        if (!entries.emplace(location, entry).second) throw Failure("duplicate entry '" + location + "'");
    }
    // The table's end is known only once all entries have been read, so this check needs a second
    // pass.
    for (const auto& [location, entry] : entries) {
        if (entry.offset < pos) throw Failure("an entry overlaps the entry table");
    }
    // The constructor is private and open to this class as a friend, which std::make_shared could
    // not use. `p` must not be used once m_data has been moved.
    m_bundle.reset(new AssetBundle(m_name, std::move(m_data), actual, std::move(entries)));
    Succeed();
}

}  // namespace kavo::platform::assets
