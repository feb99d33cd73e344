// Encoding and decoding the messages. The decoder reads through a cursor that refuses to
// step past the end, checks every count against its fixed bound and every value against
// its range, and accepts a message only when its last field ends exactly at the end.
#include "netplay/messages.h"

#include <cstring>

#include "game/steering.h"

namespace netplay {
namespace {

// read_record refuses a flags byte with any other bit set, so a new flag has to be added there as
// well as in write_record.
constexpr std::uint8_t kEndFlag = 1;  // the only flag of a merged frame

// A cursor over a borrowed buffer, which must outlive it. at_ never passes size_, so size_ - at_
// is the number of bytes left and cannot wrap below zero. A read that runs out of bytes leaves its
// output untouched and returns false, so callers can chain reads with || or && and stop at the
// first failure.
class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool u8(std::uint8_t* value) {
        if (size_ - at_ < 1) return fail();
        *value = data_[at_++];
        return true;
    }
    bool u16(std::uint16_t* value) {
        std::uint64_t wide = 0;
        if (!little_endian(2, &wide)) return false;
        *value = static_cast<std::uint16_t>(wide);
        return true;
    }
    bool u32(std::uint32_t* value) {
        std::uint64_t wide = 0;
        if (!little_endian(4, &wide)) return false;
        *value = static_cast<std::uint32_t>(wide);
        return true;
    }
    bool u64(std::uint64_t* value) { return little_endian(8, value); }
    bool bytes(std::uint8_t* out, std::size_t count) {
        // The count is compared with the bytes left rather than added to at_, so a large count
        // cannot overflow the test. A count of 0 succeeds even at the end.
        if (size_ - at_ < count) return fail();
        std::memcpy(out, data_ + at_, count);
        at_ += count;
        return true;
    }
    // A frame number: below kFrameLimit.
    bool frame(std::uint32_t* value) { return u32(value) && *value < kFrameLimit; }
    // A frame field that may also say "none".
    bool frame_or_none(std::uint32_t* value) {
        // The range check comes after the read, so a refused number has already been stored in the
        // output.
        return u32(value) && (*value < kFrameLimit || *value == kNoFrame);
    }
    // Also true after fail() and skip_rest(), which both move the cursor to the end. It says
    // something only once every read before it has succeeded.
    bool finished() const { return at_ == size_; }
    // What follows is of a layout this version does not know.
    bool skip_rest() {
        // Moving to the end makes finished() true, so decode_message accepts the message although
        // its remaining fields keep their defaults.
        at_ = size_;
        return true;
    }

  private:
    // Using up the rest of the buffer makes every later read of at least one byte fail too, so no
    // field can be picked up from the middle of a broken message.
    bool fail() {
        at_ = size_;
        return false;
    }
    // Builds the number from its lowest byte up, whatever the byte order of the machine: the bytes
    // 44, 1 give 44 + 1 * 256 = 300. The count is at most 8, the width of the result.
    bool little_endian(int count, std::uint64_t* value) {
        if (size_ - at_ < static_cast<std::size_t>(count)) return fail();
        std::uint64_t result = 0;
        // Each byte is widened to 64 bits before the shift, which reaches 56 for the last byte of
        // a u64 and would overflow an int.
        for (int i = 0; i < count; ++i) result |= std::uint64_t{data_[at_ + i]} << (8 * i);
        at_ += static_cast<std::size_t>(count);
        *value = result;
        return true;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The counterpart of Reader, with the same low-byte-first layout. It does not know the size of the
// buffer, so the caller must provide room for everything that is written.
class Writer {
  public:
    explicit Writer(std::uint8_t* out) : out_(out) {}
    void u8(std::uint8_t value) { out_[at_++] = value; }
    void u16(std::uint16_t value) { little_endian(value, 2); }
    void u32(std::uint32_t value) { little_endian(value, 4); }
    void u64(std::uint64_t value) { little_endian(value, 8); }
    void bytes(const std::uint8_t* data, std::size_t count) {
        std::memcpy(out_ + at_, data, count);
        at_ += count;
    }
    std::size_t size() const { return at_; }

  private:
    void little_endian(std::uint64_t value, int count) {
        // The cast keeps only the low byte of the shifted value: 300 goes out as 44, then 1.
        for (int i = 0; i < count; ++i) out_[at_++] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    std::uint8_t* out_;
    std::size_t at_ = 0;
};

bool read_role(Reader& in, Role* role) {
    std::uint8_t value = 0;
    // The range is checked before the cast, so a Role is only ever made from a number up to kHost,
    // the highest one accepted.
    if (!in.u8(&value) || value > static_cast<std::uint8_t>(Role::kHost)) return false;
    *role = static_cast<Role>(value);
    return true;
}

// Keys in typing order: 0 to kMaxKeysPerFrame of them (at least `least`), each a worm's key.
bool read_keys(Reader& in, int least, FrameInput* input) {
    // The count has to pass before the copy below, which would otherwise write past the end of
    // input->keys. Input messages pass a least of 0, merged frames a least of 1.
    if (!in.u8(&input->count) || input->count < least || input->count > kMaxKeysPerFrame) {
        return false;
    }
    if (!in.bytes(input->keys, input->count)) return false;
    for (int i = 0; i < input->count; ++i) {
        if (!is_worm_key(input->keys[i])) return false;
    }
    return true;
}

void write_keys(Writer& out, const FrameInput& input) {
    out.u8(input.count);
    out.bytes(input.keys, input.count);
}

// A table of machines: numbers rising, each worm claimed once, the host only as machine 0,
// watchers without worms and players with some.
bool read_machines(Reader& in, Message* m) {
    // The bound keeps the loop inside m->machines. A count of 0 is accepted here; kStart rules it
    // out by requiring the receiver to be in the table.
    if (!in.u8(&m->machine_count) || m->machine_count > kMaxMachines) return false;
    std::uint8_t claimed = 0;
    for (int i = 0; i < m->machine_count; ++i) {
        MachineEntry& entry = m->machines[i];
        if (!in.u8(&entry.machine) || !in.u8(&entry.worms) || !read_role(in, &entry.role)) {
            return false;
        }
        if (entry.machine >= kMaxMachines) return false;
        // Strictly rising numbers rule out duplicates without a search, and give each table a
        // single valid encoding.
        if (i > 0 && entry.machine <= m->machines[i - 1].machine) return false;
        // Both directions are tested at once: a host with another number and a machine 0 with
        // another role are both refused. The host may hold worms or none, as neither of the next
        // two checks applies to it.
        if ((entry.role == Role::kHost) != (entry.machine == 0)) return false;
        if (entry.role == Role::kWatcher && entry.worms != 0) return false;
        if (entry.role == Role::kPlayer && entry.worms == 0) return false;
        // claimed gathers the worm bits of the entries so far. With 0x03 taken, an entry of 0x06
        // shares bit 0x02 and is refused, while 0x04 passes.
        if ((claimed & entry.worms) != 0) return false;
        claimed |= entry.worms;
    }
    return true;
}

void write_machines(Writer& out, const Message& m) {
    out.u8(m.machine_count);
    for (int i = 0; i < m.machine_count; ++i) {
        out.u8(m.machines[i].machine);
        out.u8(m.machines[i].worms);
        out.u8(static_cast<std::uint8_t>(m.machines[i].role));
    }
}

bool read_frame_count(Reader& in, Message* m) {
    if (!in.frame(&m->frame) || !in.u8(&m->frame_count)) return false;
    if (m->frame_count < 1 || m->frame_count > kMaxFramesPerMessage) return false;
    // Bounds the last frame of the run as well as the first: the frames are frame to frame +
    // frame_count - 1, and that last one must stay below kFrameLimit.
    return m->frame + m->frame_count <= kFrameLimit;
}

// A merged frame: machines rising, each with at least one key, no more keys than worms.
bool read_record(Reader& in, FrameRecord* record) {
    std::uint8_t flags = 0;
    // Unknown bits make the record malformed instead of being ignored: flags of 2 leave 2 after
    // the mask and fail.
    if (!in.u8(&flags) || (flags & ~kEndFlag) != 0) return false;
    record->end = (flags & kEndFlag) != 0;
    // Each entry brings at least one key, so more entries than worms could not be valid. A count
    // of 0 is fine and stands for a frame without keys.
    if (!in.u8(&record->count) || record->count > kMaxWorms) return false;
    int keys = 0;
    for (int i = 0; i < record->count; ++i) {
        FrameEntry& entry = record->entries[i];
        if (!in.u8(&entry.machine) || entry.machine >= kMaxMachines) return false;
        if (i > 0 && entry.machine <= record->entries[i - 1].machine) return false;
        if (!read_keys(in, 1, &entry.input)) return false;
        keys += entry.input.count;
    }
    // read_keys bounds each machine's keys alone. This sum bounds them together, since several
    // machines within their own limit could still exceed the limit of a frame.
    return keys <= kMaxKeysPerFrame;
}

void write_record(Writer& out, const FrameRecord& record) {
    out.u8(record.end ? kEndFlag : 0);
    out.u8(record.count);
    for (int i = 0; i < record.count; ++i) {
        out.u8(record.entries[i].machine);
        write_keys(out, record.entries[i].input);
    }
}

// Reads the fields that follow the type byte, in exactly the order encode_message writes them; a
// change to one must be made in the other. Counts are checked before the loops that fill arrays
// from them. On false the message may be partly filled.
bool read_fields(Reader& in, Message* m) {
    switch (m->type) {
        case MessageType::kChallenge: {
            std::uint8_t wanted = 0;
            if (!in.u16(&m->version)) return false;
            // The version comes first so that it can be read from a peer of any version. The
            // message then decodes as good with only its version set, and the caller must compare
            // that before using another field.
            if (m->version != kProtocolVersion) return in.skip_rest();
            // Only 0 and 1 are taken for the password flag, so no other byte passes as true.
            if (!in.bytes(m->nonce, kNonceBytes) || !in.u8(&wanted) || wanted > 1) return false;
            m->password_wanted = wanted == 1;
            return in.bytes(m->salt, kSaltBytes);
        }
        case MessageType::kHello:
            if (!in.u16(&m->version)) return false;
            if (m->version != kProtocolVersion) return in.skip_rest();
            // A hello may not claim the host's role, which read_role by itself would accept.
            if (!in.u64(&m->data_digest) || !read_role(in, &m->role) || m->role == Role::kHost) {
                return false;
            }
            if (!in.u8(&m->worms) || !in.u8(&m->local_players) || m->local_players > kMaxWorms) {
                return false;
            }
            // A watcher steers nothing, so it may neither ask for worms nor bring local players.
            // For a player both fields may be 0.
            if (m->role == Role::kWatcher && (m->worms != 0 || m->local_players != 0)) {
                return false;
            }
            return in.bytes(m->nonce, kNonceBytes) && in.bytes(m->proof, kProofBytes);
        case MessageType::kWelcome:
            // Machine 0 is the host, so a joiner is never given that number.
            return in.u8(&m->machine) && m->machine >= 1 && m->machine < kMaxMachines &&
                   in.u8(&m->worms) && in.bytes(m->proof, kProofBytes);
        case MessageType::kRefuse: {
            std::uint8_t reason = 0;
            if (!in.u8(&reason) || reason < 1 || reason > kRefuseReasons) return false;
            m->reason = static_cast<RefuseReason>(reason);
            const bool names_worm =
                m->reason == RefuseReason::kWormTaken || m->reason == RefuseReason::kWormNotInPlay;
            // detail carries a worm only for the two reasons about a named worm, where it runs
            // from 0 to kMaxWorms - 1. For every other reason the bound of 1 forces it to 0.
            return in.u8(&m->detail) && m->detail < (names_worm ? kMaxWorms : 1);
        }
        case MessageType::kLobby:
            return read_machines(in, m);
        case MessageType::kStart:
            if (!in.u8(&m->mode) || m->mode > 3) return false;
            if (!in.u8(&m->players) || m->players < 2 || m->players > kMaxWorms) return false;
            // The end frame may be kNoFrame, unlike first_frame below, which must be a real frame
            // number.
            if (!in.frame_or_none(&m->end_frame)) return false;
            if (!in.u8(&m->input_delay) || m->input_delay > kMaxInputDelay) {
                return false;
            }
            if (!in.u8(&m->you) || !in.u32(&m->first_frame) || m->first_frame >= kFrameLimit ||
                !read_machines(in, m)) {
                return false;
            }
            {
                bool receiver_listed = false;
                for (int i = 0; i < m->machine_count; ++i) {
                    // The shift drops the bits of the worms in play, so anything left is a worm
                    // this game lacks. With 3 players, 0x04 shifts to 0 and passes, while 0x08
                    // shifts to 1 and fails.
                    if (m->machines[i].worms >> m->players != 0) return false;
                    if (m->machines[i].machine == m->you) receiver_listed = true;
                }
                // you has no range check of its own. Matching an entry, whose number read_machines
                // has checked, supplies it.
                return receiver_listed;
            }
        case MessageType::kInput:
            if (!read_frame_count(in, m)) return false;
            // Entry i belongs to frame + i, as the message carries only the first number. A frame
            // in which nothing was typed therefore still needs its entry, with a count of 0.
            for (int i = 0; i < m->frame_count; ++i) {
                if (!read_keys(in, 0, &m->inputs[i])) return false;
            }
            return true;
        case MessageType::kFrames:
            if (!read_frame_count(in, m)) return false;
            for (int i = 0; i < m->frame_count; ++i) {
                if (!read_record(in, &m->records[i])) return false;
            }
            return true;
        case MessageType::kDigests:
            if (!read_frame_count(in, m)) return false;
            for (int i = 0; i < m->frame_count; ++i) {
                if (!in.u64(&m->digests[i])) return false;
            }
            return true;
        case MessageType::kLeft: {
            std::uint8_t reason = 0;
            if (!in.u8(&m->machine) || m->machine < 1 || m->machine >= kMaxMachines) return false;
            if (!in.frame(&m->frame) || !in.u8(&reason)) return false;
            if (reason < 1 || reason > kLeftReasons) {
                return false;
            }
            m->left_reason = static_cast<LeftReason>(reason);
            return true;
        }
        case MessageType::kLeave:
            return in.frame(&m->frame);
        case MessageType::kMismatch:
            // A mismatch has to name at least one machine, whereas the mask of kWaiting may be
            // empty.
            return in.frame(&m->frame) && in.u16(&m->machine_mask) && m->machine_mask != 0;
        case MessageType::kWaiting:
            return in.frame(&m->frame) && in.u16(&m->machine_mask);
        case MessageType::kPing:
        case MessageType::kPong:
            return in.u32(&m->stamp);
        case MessageType::kState:
            // The piece size is checked against kStatePieceBytes before the copy into m->piece,
            // and an empty state or an empty piece is refused.
            if (!in.u32(&m->state_size) || m->state_size == 0 ||
                m->state_size > kMaxStateTransfer || !in.u32(&m->offset) ||
                !in.u16(&m->piece_size) || m->piece_size == 0 || m->piece_size > kStatePieceBytes) {
                return false;
            }
            // The offset is tested first so that the unsigned subtraction cannot wrap. For a state
            // of 1000 bytes and an offset of 900, a piece of 100 fits and one of 101 is refused.
            if (m->offset > m->state_size || m->state_size - m->offset < m->piece_size) {
                return false;
            }
            return in.bytes(m->piece, m->piece_size);
        case MessageType::kRejoined:
            return in.u8(&m->machine) && m->machine >= 1 && m->machine < kMaxMachines &&
                   in.frame(&m->frame);
    }
    // Reached only by a type without a case above, which makes the message malformed.
    return false;
}

}  // namespace

// Searches the left and right key of each worm in the game's own table, so the decoder accepts the
// same codes the game steers by.
bool is_worm_key(std::uint8_t code) {
    for (const auto& pair : game::kWormKeys) {
        if (code == pair.left || code == pair.right) return true;
    }
    return false;
}

// Checks the size, then the type, then the fields, and last that nothing follows them. The message
// is reset once the type is known, so a reused one keeps no old fields, but it is only to be used
// after kOk. An empty buffer is malformed, as its type byte cannot be read.
DecodeResult decode_message(const std::uint8_t* data, std::size_t size, Message* message) {
    if (size > kMaxMessageBytes) return DecodeResult::kOversized;
    Reader in(data, size);
    std::uint8_t type = 0;
    if (!in.u8(&type) || type < 1 || type > kMessageTypes) return DecodeResult::kMalformed;
    *message = Message();
    message->type = static_cast<MessageType>(type);
    // finished() has to come second, because a failed read also leaves the cursor at the end.
    if (!read_fields(in, message) || !in.finished()) return DecodeResult::kMalformed;
    return DecodeResult::kOk;
}

// Writes the type byte and the fields of that type, and returns the length. Nothing is checked
// here: the counts and piece_size must already be within the bounds read_fields enforces, because
// they decide how much is read from the message's arrays, and the receiver refuses values out of
// range.
std::size_t encode_message(const Message& m, std::uint8_t* buffer) {
    Writer out(buffer);
    out.u8(static_cast<std::uint8_t>(m.type));
    switch (m.type) {
        case MessageType::kChallenge:
            out.u16(m.version);
            out.bytes(m.nonce, kNonceBytes);
            out.u8(m.password_wanted ? 1 : 0);
            out.bytes(m.salt, kSaltBytes);
            break;
        case MessageType::kHello:
            out.u16(m.version);
            out.u64(m.data_digest);
            out.u8(static_cast<std::uint8_t>(m.role));
            out.u8(m.worms);
            out.u8(m.local_players);
            out.bytes(m.nonce, kNonceBytes);
            out.bytes(m.proof, kProofBytes);
            break;
        case MessageType::kWelcome:
            out.u8(m.machine);
            out.u8(m.worms);
            out.bytes(m.proof, kProofBytes);
            break;
        case MessageType::kRefuse:
            out.u8(static_cast<std::uint8_t>(m.reason));
            out.u8(m.detail);
            break;
        case MessageType::kLobby:
            write_machines(out, m);
            break;
        case MessageType::kStart:
            out.u8(m.mode);
            out.u8(m.players);
            out.u32(m.end_frame);
            out.u8(m.input_delay);
            out.u8(m.you);
            out.u32(m.first_frame);
            write_machines(out, m);
            break;
        case MessageType::kInput:
            out.u32(m.frame);
            out.u8(m.frame_count);
            for (int i = 0; i < m.frame_count; ++i) write_keys(out, m.inputs[i]);
            break;
        case MessageType::kFrames:
            out.u32(m.frame);
            out.u8(m.frame_count);
            for (int i = 0; i < m.frame_count; ++i) write_record(out, m.records[i]);
            break;
        case MessageType::kDigests:
            out.u32(m.frame);
            out.u8(m.frame_count);
            for (int i = 0; i < m.frame_count; ++i) out.u64(m.digests[i]);
            break;
        case MessageType::kLeft:
            out.u8(m.machine);
            out.u32(m.frame);
            out.u8(static_cast<std::uint8_t>(m.left_reason));
            break;
        case MessageType::kLeave:
            out.u32(m.frame);
            break;
        case MessageType::kMismatch:
        case MessageType::kWaiting:
            out.u32(m.frame);
            out.u16(m.machine_mask);
            break;
        case MessageType::kPing:
        case MessageType::kPong:
            out.u32(m.stamp);
            break;
        case MessageType::kState:
            out.u32(m.state_size);
            out.u32(m.offset);
            out.u16(m.piece_size);
            // Only piece_size bytes travel, so a short last piece makes a shorter message.
            out.bytes(m.piece, m.piece_size);
            break;
        case MessageType::kRejoined:
            out.u8(m.machine);
            out.u32(m.frame);
            break;
    }
    return out.size();
}

}  // namespace netplay
