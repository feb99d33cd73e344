/*
 * Simulates links as one queue of events ordered by arrival time. Sending decides at once, from
 * seeded random numbers, whether and when a datagram arrives; deliver() later moves due events to
 * the receiver's inbox, where poll() finds them. Each endpoint has its own numbers for its peers
 * and maps them to indices in the network's list of links. Closed links stay in that list, so the
 * indices hold. All links draw from one random sequence, so an extra send changes the luck of
 * later ones.
 */
#include "sim_network.h"

#include <algorithm>

#include "netplay/messages.h"

namespace netplay_test {

SimEndpoint* SimNetwork::listen(int slots) {
    // The number is the endpoint's index. Plain new is needed because the constructor is private
    // and open only to this class as a friend.
    endpoints_.emplace_back(new SimEndpoint(this, static_cast<int>(endpoints_.size()), slots));
    return endpoints_.back().get();
}

SimEndpoint* SimNetwork::connect(SimEndpoint* host, const Conditions& conditions,
                                 const std::string& from) {
    SimEndpoint* joiner = listen(1);
    joiner->label_ = from.empty() ? "sim" + std::to_string(joiner->number_) : from;
    const double now = clock_->now_ms();
    const double arrival = now + conditions.delay_ms;
    TransportEvent event;
    if (static_cast<int>(host->links_.size()) >= host->slots_) {
        // No slot: the joiner's connect is never answered and it gives up.
        event.type = TransportEvent::Type::kDisconnect;
        event.peer = joiner->next_peer_++;
        // No link exists for this event; deliver() passes disconnects on even for unknown peers.
        // With a delay of 5 it comes after 1010 ms.
        schedule(now + 2 * conditions.delay_ms + 1000, joiner, event);
        return joiner;
    }
    Link link;
    link.ends[0] = joiner;
    link.ends[1] = host;
    link.peers[0] = joiner->next_peer_++;
    link.peers[1] = host->next_peer_++;
    link.conditions = conditions;
    // Keeps reliable datagrams from arriving before the joiner's connect event, which takes a full
    // round trip.
    link.reliable_arrival[0] = link.reliable_arrival[1] = now + 2 * conditions.delay_ms;
    links_.push_back(link);
    const int number = static_cast<int>(links_.size()) - 1;
    // Entered before the connect events are due, since deliver() discards events other than
    // disconnects from unknown peers. It also takes up the host's slot at once.
    joiner->links_[link.peers[0]] = number;
    host->links_[link.peers[1]] = number;
    event.type = TransportEvent::Type::kConnect;
    event.peer = link.peers[1];
    schedule(arrival, host, event);
    event.peer = link.peers[0];
    schedule(arrival + conditions.delay_ms, joiner, event);
    return joiner;
}

bool SimNetwork::lose(const Conditions& conditions) {
    return std::uniform_real_distribution<double>(0, 1)(random_) < conditions.loss;
}

// Each datagram draws its own jitter, so a later quick one can overtake: delay 5 and jitter 10
// give between 5 and 15 ms.
double SimNetwork::one_way(const Conditions& conditions) {
    return conditions.delay_ms +
           std::uniform_real_distribution<double>(0, conditions.jitter_ms)(random_);
}

void SimNetwork::schedule(double at, SimEndpoint* to, TransportEvent event) {
    // The running number keeps events of equal time in the order they were scheduled, which the
    // priority queue alone doesn't promise.
    flight_.push(InFlight{at, order_++, to, std::move(event)});
}

int SimNetwork::end_of(int link, const SimEndpoint* endpoint) const {
    return links_[static_cast<std::size_t>(link)].ends[0] == endpoint ? 0 : 1;
}

void SimNetwork::close_end(int link, int end) {
    Link& l = links_[static_cast<std::size_t>(link)];
    // Closing twice does nothing. The other end stays open until it is closed itself.
    if (!l.open[end]) return;
    l.open[end] = false;
    l.ends[end]->links_.erase(l.peers[end]);
}

// A datagram from one end of a link to the other: quick ones are lost, delayed and
// duplicated by the link's conditions; reliable ones are tried until one gets through (its
// acknowledgement too), the wait between tries doubling, and arrive in order.
void SimNetwork::transmit(int link, int from_end, Channel channel, TransportEvent event) {
    Link& l = links_[static_cast<std::size_t>(link)];
    const int to_end = 1 - from_end;
    // Only the sender's cut is checked here; deliver() checks the receiver's, which also stops
    // what was already on its way.
    if (l.ends[from_end]->cut_ || !l.open[to_end]) return;
    ++sent_;
    const double now = clock_->now_ms();
    event.peer = l.peers[to_end];
    event.channel = channel;
    if (channel == Channel::kQuick) {
        if (lose(l.conditions)) {
            ++lost_;
            return;
        }
        if (std::uniform_real_distribution<double>(0, 1)(random_) < l.conditions.duplicate) {
            schedule(now + one_way(l.conditions), l.ends[to_end], event);
        }
        schedule(now + one_way(l.conditions), l.ends[to_end], std::move(event));
        return;
    }
    // A round trip with room for jitter. Delay 5 without jitter gives 20 ms, so the retries go out
    // 20, 60 and 140 ms after the first try.
    double timeout = 2 * l.conditions.delay_ms + 4 * l.conditions.jitter_ms + 10;
    double tried = now;
    // The first draw is the datagram, the second its acknowledgement, drawn only if the datagram
    // got through. A loss of 0.1 thus fails 0.19 of the tries.
    while (lose(l.conditions) || lose(l.conditions)) {
        ++lost_;
        tried += timeout;
        timeout *= 2;
        if (tried - now > l.conditions.give_up_ms) {
            // The sender's transport gives up on the peer, as ENet's does.
            TransportEvent gone;
            gone.type = TransportEvent::Type::kDisconnect;
            gone.peer = l.peers[from_end];
            schedule(tried, l.ends[from_end], gone);
            return;
        }
    }
    // A datagram never arrives before the previous reliable one in its direction: if that is due
    // at 100 and this one would be at 90, it waits until 100 and follows by scheduling order.
    const double arrival = std::max(tried + one_way(l.conditions), l.reliable_arrival[from_end]);
    l.reliable_arrival[from_end] = arrival;
    schedule(arrival, l.ends[to_end], std::move(event));
}

void SimNetwork::deliver() {
    const double now = clock_->now_ms();
    while (!flight_.empty() && flight_.top().at <= now) {
        InFlight in = flight_.top();
        flight_.pop();
        if (in.to->cut_) continue;
        const auto found = in.to->links_.find(in.event.peer);
        const bool known = found != in.to->links_.end();
        if (in.event.type == TransportEvent::Type::kDisconnect) {
            // The end closes before the endpoint reads the event, so by then address() gives "?"
            // for that peer and sends to it do nothing.
            if (known) close_end(found->second, end_of(found->second, in.to));
        } else if (!known) {
            continue;
        }
        in.to->inbox_.push(std::move(in.event));
    }
}

void SimEndpoint::send(PeerId peer, Channel channel, const std::uint8_t* data, std::size_t size) {
    const auto found = links_.find(peer);
    if (found == links_.end()) return;
    if (size > netplay::kMaxMessageBytes) return;  // ENet refuses it, as the session sets it up
    TransportEvent event;
    event.type = TransportEvent::Type::kReceive;
    // The bytes are copied, so the caller may reuse its buffer at once.
    event.bytes.assign(data, data + size);
    network_->transmit(found->second, network_->end_of(found->second, this), channel,
                       std::move(event));
}

bool SimEndpoint::poll(TransportEvent* event) {
    if (inbox_.empty()) return false;
    *event = std::move(inbox_.front());
    inbox_.pop();
    return true;
}

// The goodbye travels reliably after what was sent; the peer is let go once it arrived.
void SimEndpoint::disconnect(PeerId peer, std::uint32_t reason) {
    const auto found = links_.find(peer);
    if (found == links_.end()) return;
    const int link = found->second;
    const int end = network_->end_of(link, this);
    TransportEvent bye;
    bye.type = TransportEvent::Type::kDisconnect;
    bye.reason = reason;
    network_->transmit(link, end, Channel::kReliable, bye);
    TransportEvent done;
    done.type = TransportEvent::Type::kDisconnect;
    done.peer = peer;
    const auto& l = network_->links_[static_cast<std::size_t>(link)];
    // When the goodbye gets through, transmit() has just set this arrival time, so this end closes
    // one delay after the peer hears of it, as if acknowledged. Until then it can still receive.
    network_->schedule(l.reliable_arrival[end] + l.conditions.delay_ms, this, done);
}

void SimEndpoint::drop(PeerId peer) {
    const auto found = links_.find(peer);
    if (found == links_.end()) return;
    // Closes this end alone, with no event for either side. What the peer sends afterwards is
    // discarded in transmit().
    network_->close_end(found->second, network_->end_of(found->second, this));
}

std::string SimEndpoint::address(PeerId peer) const {
    const auto found = links_.find(peer);
    if (found == links_.end()) return "?";
    const auto& link = network_->links_[static_cast<std::size_t>(found->second)];
    const SimEndpoint* other = link.ends[link.ends[0] == this ? 1 : 0];
    // The port comes from the endpoint's number, so joiners that share a label still have
    // different addresses.
    return other->label_ + ":" + std::to_string(1000 + other->number_);
}

}  // namespace netplay_test
