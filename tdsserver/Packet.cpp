/*
 * MessageAssembler keeps received bytes in one buffer with a consumed_ mark. next() walks whole
 * packets from that mark and adds their payloads to partial_ until an end-of-message packet
 * arrives; any framing error latches fault_ through bad(). PacketWriter is filled through body().
 * takeFullPackets sends full-size packets as the body grows, and finish sends the rest as the
 * end-of-message packet and restarts the numbering.
 */
#include "tdsserver/Packet.h"

#include <algorithm>

namespace tds {

MessageAssembler::MessageAssembler(std::size_t maxMessageSize) : maxMessage_(maxMessageSize) {}

void MessageAssembler::feed(const std::uint8_t* data, std::size_t n)
{
    if (fault_)
        return;
    // When every byte has been taken, the buffer is emptied here rather than shifted later.
    if (consumed_ > 0 && consumed_ == buffer_.size()) {
        buffer_.clear();
        consumed_ = 0;
    }
    buffer_.insert(buffer_.end(), data, data + n);
}

Parse MessageAssembler::bad(const char* why)
{
    fault_ = why;
    buffer_.clear();
    consumed_ = 0;
    partial_.reset();
    return Parse::Bad;
}

bool MessageAssembler::attentionPending() const
{
    std::size_t at = consumed_;
    // Scans headers without consuming them, stopping at the first invalid length or at a packet
    // not yet fully received.
    while (buffer_.size() - at >= kPacketHeaderSize) {
        if (buffer_[at] == std::uint8_t(PacketType::Attention))
            return true;
        const std::size_t length = std::size_t(buffer_[at + 2] << 8) | buffer_[at + 3];
        if (length < kPacketHeaderSize)
            return false;
        at += length;
        if (at > buffer_.size())
            return false;
    }
    return false;
}

Parse MessageAssembler::next(Message* out)
{
    if (fault_)
        return Parse::Bad;
    for (;;) {
        const std::size_t available = buffer_.size() - consumed_;
        if (available < kPacketHeaderSize)
            break;
        const std::uint8_t* header = buffer_.data() + consumed_;
        const auto type = PacketType(header[0]);
        const std::uint8_t status = header[1];
        // The length is big-endian and includes the header: bytes 0x00 0x10 mean 16, a payload of
        // 8. Before setPacketLimit is called the limit is 32768.
        const std::size_t length = std::size_t(header[2] << 8) | header[3];
        if (length < kPacketHeaderSize)
            return bad("packet shorter than its header");
        if (length > packetLimit_)
            return bad("packet larger than the packet size");
        if (available < length)
            break;
        const std::uint8_t* payload = header + kPacketHeaderSize;
        const std::size_t payloadSize = length - kPacketHeaderSize;
        // Consumed before the checks below; on failure bad() discards the buffer anyway.
        consumed_ += length;
        if (partial_ && partial_->type != type) {
            // An attention may interrupt a message being sent; anything else may not.
            if (type != PacketType::Attention)
                return bad("packet type changed inside a message");
            // The interrupted message is dropped and the attention starts a new one.
            partial_.reset();
        }
        if (!partial_) {
            partial_.emplace();
            partial_->type = type;
            partial_->status = status;
        }
        if (partial_->payload.size() + payloadSize > maxMessage_)
            return bad("message too large");
        partial_->payload.insert(partial_->payload.end(), payload, payload + payloadSize);
        // An ignore flag on any one packet marks the whole message.
        if (status & kStatusIgnore)
            partial_->ignored = true;
        if (status & kStatusEndOfMessage) {
            *out = std::move(*partial_);
            partial_.reset();
            return Parse::Complete;
        }
    }
    // Keep the buffer from growing without bound on a slow trickle of small packets.
    if (consumed_ > 0 && consumed_ * 2 >= buffer_.size()) {
        // E.g. with 60 of 100 bytes consumed, the 60 are erased; with 40 of 100 consumed they
        // would stay.
        buffer_.erase(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(consumed_));
        consumed_ = 0;
    }
    return Parse::Incomplete;
}

void PacketWriter::emit(PacketType type, std::size_t n, bool last, Bytes& out)
{
    const std::size_t length = n + kPacketHeaderSize;
    out.push_back(std::uint8_t(type));
    out.push_back(last ? kStatusEndOfMessage : 0);
    out.push_back(std::uint8_t(length >> 8));
    out.push_back(std::uint8_t(length));
    out.push_back(0);
    out.push_back(0);
    // The uint8 increment wraps the number from 255 to 0; finish resets it to 1.
    out.push_back(packetNumber_++);
    out.push_back(0);
    out.insert(out.end(), body_.begin() + std::ptrdiff_t(start_),
               body_.begin() + std::ptrdiff_t(start_ + n));
    start_ += n;
}

void PacketWriter::takeFullPackets(PacketType type, Bytes& out)
{
    const std::size_t room = packetSize_ - kPacketHeaderSize;
    // Keep at least one byte back so that the end-of-message packet is never empty.
    while (body_.size() - start_ > room)
        emit(type, room, false, out);
    // With a packet size of 4096 the room is 4088: 8176 unsent bytes yield one packet, and 4088
    // stay for finish.
    if (start_ > 0 && start_ * 2 >= body_.size()) {
        body_.erase(body_.begin(), body_.begin() + std::ptrdiff_t(start_));
        start_ = 0;
    }
}

void PacketWriter::finish(PacketType type, Bytes& out)
{
    takeFullPackets(type, out);
    // An empty body yields a header-only packet of length 8.
    emit(type, body_.size() - start_, true, out);
    body_.clear();
    start_ = 0;
    packetNumber_ = 1;
}

}  // namespace tds
