#include "capturesocket/net/FdConnection.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qz::socketcap {

namespace {

// Read at most this much per wake-up, so that one busy peer cannot hold up the event loop.
constexpr std::size_t kChunk = 64 * 1024;
constexpr int kChunksPerWake = 4;

} // namespace

DescriptorPeer PeerOfDescriptor(qintptr descriptor)
{
    DescriptorPeer peer;
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getpeername(static_cast<int>(descriptor), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return peer;
    peer.address.setAddress(reinterpret_cast<const sockaddr*>(&addr));
    if (addr.ss_family == AF_INET) peer.port = ntohs(reinterpret_cast<const sockaddr_in*>(&addr)->sin_port);
    if (addr.ss_family == AF_INET6) peer.port = ntohs(reinterpret_cast<const sockaddr_in6*>(&addr)->sin6_port);
    return peer;
}

std::string ReadQueued(qintptr descriptor, std::size_t limit)
{
    std::string out;
    char buf[16384];
    while (out.size() < limit) {
        const ssize_t n = ::recv(static_cast<int>(descriptor), buf, std::min(sizeof buf, limit - out.size()), MSG_DONTWAIT);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // the peer's end, nothing more queued, or a failure: what was read is all there is
    }
    return out;
}

FdConnection::FdConnection(qintptr descriptor, QObject* parent) : QObject(parent), fd_(static_cast<int>(descriptor))
{
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    DescriptorPeer peer = PeerOfDescriptor(descriptor);
    peer_ = std::move(peer.address);
    peerPort_ = peer.port;
    read_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    write_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
    write_->setEnabled(false);
    connect(read_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    connect(write_, &QSocketNotifier::activated, this, [this] { OnWritable(); });
}

FdConnection::~FdConnection() { Shut(); }

void FdConnection::Shut()
{
    if (fd_ < 0) return;
    read_->setEnabled(false);
    write_->setEnabled(false);
    ::close(fd_);
    fd_ = -1;
}

void FdConnection::Fail(int err)
{
    Shut();
    if (onGone) onGone(err, std::strerror(err));
}

void FdConnection::OnReadable()
{
    char buf[kChunk];
    for (int i = 0; i < kChunksPerWake && fd_ >= 0 && !peerDone_; ++i) {
        const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            if (onData) onData(std::string_view(buf, static_cast<std::size_t>(n)));
            continue;
        }
        if (n == 0) {
            peerDone_ = true;
            read_->setEnabled(false);
            if (onPeerDone) onPeerDone();
            return;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) Fail(errno);
        return;
    }
}

std::string FdConnection::TakeQueued(std::size_t limit)
{
    return fd_ >= 0 && !peerDone_ ? ReadQueued(fd_, limit) : std::string();
}

bool FdConnection::Write(std::string_view bytes)
{
    if (fd_ < 0) return false;
    if (!pending_.empty()) {
        pending_.append(bytes);
        return true;
    }
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pending_.assign(bytes);
            write_->setEnabled(true);
            return true;
        }
        Fail(errno);
        return false;
    }
    return true;
}

void FdConnection::OnWritable()
{
    const std::string rest = std::move(pending_);
    pending_.clear();
    write_->setEnabled(false);
    Write(rest);
}

} // namespace qz::socketcap
