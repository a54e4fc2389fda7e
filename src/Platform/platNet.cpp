/*
 * Runs multiplayer sessions over ENet in a star: clients connect only to the host, which keeps the
 * player list and passes game messages on. Pump takes what arrived, HandleEvent sorts it by role
 * and channel, the control handlers update the session, and messages and news end up in a queue
 * that platNet_Receive empties. The process holds several independent nodes, and most public
 * functions act on the one selected last. Nothing runs in the background: a node advances only
 * when some call pumps it, and the waiting calls pump all nodes themselves. platNet_Startup has to
 * succeed before hosting, joining or searching.
 */
#include "platNet.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <random>
#include <thread>
#include <vector>

namespace
{
// The two channels of a connection: the session's bookkeeping (reliable) and the game's messages.
constexpr enet_uint8 CHANNEL_CONTROL = 0;
constexpr enet_uint8 CHANNEL_GAME = 1;
constexpr size_t CHANNELS = 2;

// Bookkeeping frames, first byte.
enum : uint8_t
{
    FRAME_JOIN = 1,           // client: application, instance, password
    FRAME_ACCEPT = 2,         // host: the session's description and its players
    FRAME_REFUSE = 3,         // host: the reason
    FRAME_CREATE_PLAYER = 4,  // client: the two names
    FRAME_PLAYER_ID = 5,      // host: the new id (0: refused)
    FRAME_PLAYER_ADDED = 6,   // host: id and names
    FRAME_DESTROY_PLAYER = 7, // client: id
    FRAME_PLAYER_REMOVED = 8, // host: id
    FRAME_SESSION = 9,        // host: the description changed
};

// The datagrams of the session search, outside any connection.
constexpr uint8_t QUERY_MAGIC[4] = {'O', 'Z', 'S', 'Q'};
constexpr uint8_t REPLY_MAGIC[4] = {'O', 'Z', 'S', 'R'};

// Limits how long platNet_Join and platNet_CreatePlayer block while they pump for an answer.
constexpr uint32_t JOIN_WAIT_MS = 5000;
constexpr uint32_t PLAYER_WAIT_MS = 3000;
// Ids count up from here within a session and are not reused. 0 is kept free: it stands for
// everybody as an addressee and for a refusal as an answer.
constexpr int32_t FIRST_PLAYER_ID = 0x1001;

// Frames are read field by field with every length checked: whatever a peer sends, nothing is read
// past the end of what arrived.
struct tReader
{
    // Borrowed, not copied: the packet or buffer has to outlive the reader.
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool ok = true;

    // The first failure sticks, and failed reads give zeros, so a caller can read a whole frame
    // and test the result once at the end. With size 5 and pos 4, asking for 4 bytes fails and pos
    // stays at 4. As pos never passes size, the subtraction cannot wrap.
    bool Take(void* out, size_t n)
    {
        if (!ok || size - pos < n)
        {
            ok = false;
            if (out) std::memset(out, 0, n);
            return false;
        }
        if (out) std::memcpy(out, data + pos, n);
        pos += n;
        return true;
    }
    uint8_t U8()
    {
        uint8_t b[1];
        Take(b, 1);
        return b[0];
    }
    // Low byte first on any machine: the bytes 01 10 00 00 give 0x1001.
    uint32_t U32()
    {
        uint8_t b[4];
        Take(b, 4);
        return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
               static_cast<uint32_t>(b[3]) << 24;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    // A wide text field of n characters; the copy always ends in a NUL inside the field.
    void Wide(char16_t* out, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            uint8_t b[2];
            Take(b, 2);
            out[i] = static_cast<char16_t>(b[0] | b[1] << 8);
        }
        out[n - 1] = 0;
    }
    // False for a frame that was too short and also for one with bytes left over, so only an exact
    // fit is accepted.
    bool AtEnd() const { return ok && pos == size; }
};

struct tWriter
{
    std::vector<uint8_t> bytes;
    void U8(uint8_t v) { bytes.push_back(v); }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Bytes(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    // Writes exactly n characters, 2 * n bytes, whatever the text's length. All after the first
    // NUL goes out as zeros, so leftovers in the caller's array are not sent; a null text becomes
    // an empty field.
    void Wide(const char16_t* text, int n)
    {
        bool ended = false;
        for (int i = 0; i < n; ++i)
        {
            const char16_t c = (ended || !text || i == n - 1) ? 0 : text[i];
            if (!c) ended = true;
            bytes.push_back(static_cast<uint8_t>(c & 0xFF));
            bytes.push_back(static_cast<uint8_t>(c >> 8));
        }
    }
};

// Cuts the text to n - 1 characters and fills the rest with zeros, so the field is terminated and
// holds nothing old.
void CopyWide(char16_t* out, int n, const char16_t* text)
{
    int i = 0;
    for (; text && i < n - 1 && text[i]; ++i)
        out[i] = text[i];
    for (; i < n; ++i)
        out[i] = 0;
}

// Stops at a common NUL: what lies behind the end of the two texts makes no difference.
bool SameWide(const char16_t* a, const char16_t* b, int n)
{
    for (int i = 0; i < n; ++i)
    {
        if (a[i] != b[i]) return false;
        if (!a[i]) return true;
    }
    return true;
}

struct tEvent
{
    int kind;
    // The sender for a message, the player concerned for news of a player, 0 for a lost session.
    int32_t from;
    std::vector<uint8_t> bytes;
};

struct tClient
{
    ENetPeer* peer;
    // Set once the join request has passed every check. Until then the host acts on nothing else
    // from this connection.
    bool accepted;
    int32_t player; // the one player this machine may have, 0 before it is created
    uint32_t connectedAt;
    uint32_t rateStart = 0; // the window in which its messages are counted
    uint32_t rateCount = 0;
    size_t rateBytes = 0;
    // Only marked by the handlers, because they hold a reference into the client list;
    // CloseDropped does the removal once the events are handled.
    bool drop = false; // closed at the end of the event that found it out
};

struct tNode
{
    ENetHost* host = nullptr;
    ENetPeer* server = nullptr; // a client's connection to its host
    bool isHost = false;
    bool inSession = false;
    platNetSession session{};
    std::vector<platNetPlayer> players;
    // A send must name one of these as its sender, and news of a player listed here is not queued
    // as an event.
    std::vector<int32_t> own; // players created on this machine
    std::vector<tClient> clients;
    std::deque<tEvent> events;
    int32_t nextId = FIRST_PLAYER_ID;
    // What a waiting call waits for.
    bool connected = false;
    // -1 while no answer has come, then PLATNET_OK or an error code; platNet_Join pumps until it
    // leaves -1.
    int joinAnswer = -1;
    // Needed only from the call to join until the connection stands and the request is sent; wiped
    // right after.
    char16_t joinPassword[PLATNET_PASSWORD_CHARS]{};
    bool idWaiting = false;
    int32_t idAnswer = 0;
    // The bad link.
    int loss = 0, reorder = 0;
    bool muted = false;
    std::minstd_rand faults{1};
    bool holding = false;
    // The one message kept back to swap places with the next; valid only while holding is set.
    tEvent held;
    platNetStats stats{};
    struct tWaiting
    {
        size_t count, bytes;
    };
    // Raised in Deliver and lowered in Taken. The held message counts too, although it is not in
    // events yet.
    std::unordered_map<int32_t, tWaiting> waiting; // game messages in events, by sender
    uint32_t joinDeadline = PLATNET_JOIN_DEADLINE_MS;
};

bool started = false;
tNode nodes[PLATNET_NODES];
int current = 0;

tNode& Node()
{
    return nodes[current];
}

void Sleep1()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The order of fields must match ReadSession exactly. Address and port are left out: the receiver
// fills them in from the connection or the datagram.
void WriteSession(tWriter* w, const platNetSession& s)
{
    w->Bytes(s.instance, PLATNET_GUID_BYTES);
    w->Bytes(s.application, PLATNET_GUID_BYTES);
    w->I32(s.maxPlayers);
    w->I32(s.currentPlayers);
    w->U32(s.flags);
    for (int32_t v : s.user)
        w->I32(v);
    w->Wide(s.name, PLATNET_NAME_CHARS);
    w->U8(s.password[0] ? 1 : 0); // never the password itself
}

// Fills a local copy first, so *s stays as it was when the data is short. Trailing bytes are the
// caller's concern, because an acceptance carries the player list right behind the session.
bool ReadSession(tReader* r, platNetSession* s)
{
    platNetSession read{};
    r->Take(read.instance, PLATNET_GUID_BYTES);
    r->Take(read.application, PLATNET_GUID_BYTES);
    read.maxPlayers = r->I32();
    read.currentPlayers = r->I32();
    read.flags = r->U32();
    for (int32_t& v : read.user)
        v = r->I32();
    r->Wide(read.name, PLATNET_NAME_CHARS);
    read.hasPassword = r->U8() ? 1 : 0;
    if (!r->ok) return false;
    *s = read;
    return true;
}

void SendFrame(tNode& node, ENetPeer* peer, enet_uint8 channel, const std::vector<uint8_t>& bytes, bool reliable)
{
    // Game messages go plain (sequenced, unreliable): a late one is dropped as a lost one would be.
    // The unsequenced kind is not used: after a flood ENet refuses it until its window catches up.
    // One larger than a datagram goes in unreliable fragments too: made reliable, a flood of them would
    // pile up in the transport's queues of every machine it is passed on to.
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(),
                                            reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
    if (!packet) return;
    // ENet takes the packet over only when the send succeeds; after a failure it still belongs to
    // this function.
    if (enet_peer_send(peer, channel, packet) != 0) enet_packet_destroy(packet);
    (void)node;
}

// A game message in its frame (the player id, then the message), made straight into the transport's
// packet: game messages are the many, so they are not built in a buffer of their own first.
ENetPacket* GameFrame(int32_t id, const uint8_t* data, size_t size)
{
    // A null source makes ENet allocate the packet without filling it; the id and the message are
    // written into it below.
    ENetPacket* packet = enet_packet_create(nullptr, 4 + size, ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
    if (!packet) return nullptr;
    // On the way to the host this id is the addressee, on the way to a client it is the sender.
    // HostGame and ClientGame read it accordingly.
    const auto word = static_cast<uint32_t>(id);
    for (int i = 0; i < 4; ++i)
        packet->data[i] = static_cast<uint8_t>(word >> (8 * i));
    std::memcpy(packet->data + 4, data, size);
    return packet;
}

// Queues the frame for a peer; the transport holds a reference for each peer it goes to, and a
// packet that no send took is destroyed by its maker (DropUnsent).
void SendGameFrame(ENetPeer* peer, ENetPacket* packet)
{
    if (packet) enet_peer_send(peer, CHANNEL_GAME, packet);
}

// Belongs after the last send of the packet. A count of 0 means no peer queued it; otherwise ENet
// frees it when the last peer is done with it.
void DropUnsent(ENetPacket* packet)
{
    if (packet && packet->referenceCount == 0) enet_packet_destroy(packet);
}

void Flush(tNode& node)
{
    if (node.host) enet_host_flush(node.host);
}

platNetPlayer* FindPlayer(tNode& node, int32_t id)
{
    for (platNetPlayer& p : node.players)
        if (p.id == id) return &p;
    return nullptr;
}

tClient* FindClient(tNode& node, ENetPeer* peer)
{
    for (tClient& c : node.clients)
        if (c.peer == peer) return &c;
    return nullptr;
}

// News goes straight into the queue, past the injected faults and the limits per sender, so a
// flood of messages cannot push it out.
void PushEvent(tNode& node, int kind, int32_t from, const uint8_t* data, size_t size)
{
    node.events.push_back({kind, from, std::vector<uint8_t>(data, data + size)});
}

// A game message arrives here, through the bad link when the node has one.
void Deliver(tNode& node, int32_t from, const uint8_t* data, size_t size)
{
    if (size < PLATNET_MIN_MESSAGE || size > PLATNET_MAX_MESSAGE || !from)
    {
        ++node.stats.dropped;
        return;
    }
    // A loss of 25 drops the draws 0 to 24 out of 0 to 99. With a loss of 0 no number is drawn at
    // all.
    if (node.loss && static_cast<int>(node.faults() % 100) < node.loss)
    {
        ++node.stats.injectedLosses;
        return;
    }
    auto& waiting = node.waiting[from];
    // The limit is kept per sender, so one that floods the queue uses up its own share and not
    // that of the others.
    if (waiting.count >= PLATNET_PEER_QUEUE || waiting.bytes + size > PLATNET_PEER_QUEUE_BYTES)
    {
        ++node.stats.overQueue;
        return;
    }
    ++waiting.count;
    waiting.bytes += size;
    tEvent event{PLATNET_MESSAGE, from, std::vector<uint8_t>(data, data + size)};
    // If A is held back and B comes next, the queue receives B and then A. While A waits, no other
    // message is held.
    if (!node.holding && node.reorder && static_cast<int>(node.faults() % 100) < node.reorder)
    {
        ++node.stats.injectedReorders;
        node.held = std::move(event);
        node.holding = true;
        return;
    }
    node.events.push_back(std::move(event));
    if (node.holding)
    {
        node.events.push_back(std::move(node.held));
        node.holding = false;
    }
}

// ClientControl reads this same layout back, so a change to one has to be made in both.
std::vector<uint8_t> PlayerFrame(uint8_t kind, const platNetPlayer& p)
{
    tWriter w;
    w.U8(kind);
    w.I32(p.id);
    w.Wide(p.shortName, PLATNET_PLAYER_NAME_CHARS);
    w.Wide(p.longName, PLATNET_PLAYER_NAME_CHARS);
    w.U8(p.hostMachine ? 1 : 0);
    return w.bytes;
}

// Connections that have not passed the join check hear nothing of the session.
void BroadcastControl(tNode& node, const std::vector<uint8_t>& bytes)
{
    for (tClient& c : node.clients)
        if (c.accepted) SendFrame(node, c.peer, CHANNEL_CONTROL, bytes, true);
}

// The host adds a player: every machine of the session hears of it, the host's own queue included.
bool Full(const tNode& node)
{
    // The session's own limit counts, but not beyond PLATNET_MAX_PLAYERS, however high it was set.
    return static_cast<int>(node.players.size()) >= std::min(node.session.maxPlayers, PLATNET_MAX_PLAYERS);
}

int32_t HostNewId(tNode& node)
{
    return Full(node) ? 0 : node.nextId++;
}

// Queues no event for the host itself: HostControl does that for a client's player, and a player
// made on the host is known from the result of platNet_CreatePlayer.
void HostAddPlayer(tNode& node, int32_t id, const char16_t* shortName, const char16_t* longName, bool own)
{
    platNetPlayer p{};
    p.id = id;
    p.hostMachine = own ? 1 : 0;
    CopyWide(p.shortName, PLATNET_PLAYER_NAME_CHARS, shortName);
    CopyWide(p.longName, PLATNET_PLAYER_NAME_CHARS, longName);
    node.players.push_back(p);
    BroadcastControl(node, PlayerFrame(FRAME_PLAYER_ADDED, p));
}

// An unknown id changes nothing and sends nothing. The flag local marks a removal the host asked
// for itself, which it need not hear of as an event.
void HostRemovePlayer(tNode& node, int32_t id, bool local)
{
    auto it = std::find_if(node.players.begin(), node.players.end(), [id](const platNetPlayer& p) { return p.id == id; });
    if (it == node.players.end()) return;
    node.players.erase(it);
    tWriter w;
    w.U8(FRAME_PLAYER_REMOVED);
    w.I32(id);
    BroadcastControl(node, w.bytes);
    if (!local) PushEvent(node, PLATNET_PLAYER_DESTROYED, id, nullptr, 0);
}

void Refuse(tNode& node, ENetPeer* peer, int reason)
{
    tWriter w;
    w.U8(FRAME_REFUSE);
    w.I32(reason);
    SendFrame(node, peer, CHANNEL_CONTROL, w.bytes, true);
    // Disconnecting later lets the reason go out first; an immediate disconnect would throw the
    // queued frame away.
    enet_peer_disconnect_later(peer, 0);
}

// Handles one bookkeeping frame from a client. Malformed frames after the join are ignored, and so
// is a second join request from a client already accepted.
void HostControl(tNode& node, tClient& client, tReader& r)
{
    const uint8_t kind = r.U8();
    if (kind == FRAME_JOIN && !client.accepted)
    {
        uint8_t application[PLATNET_GUID_BYTES], instance[PLATNET_GUID_BYTES];
        char16_t password[PLATNET_PASSWORD_CHARS];
        r.Take(application, sizeof application);
        r.Take(instance, sizeof instance);
        r.Wide(password, PLATNET_PASSWORD_CHARS);
        if (!r.AtEnd()) return Refuse(node, client.peer, PLATNET_ERR_GENERIC);
        // The password is refused before anything of the session is sent.
        if (std::memcmp(application, node.session.application, sizeof application) != 0 ||
            std::memcmp(instance, node.session.instance, sizeof instance) != 0)
            return Refuse(node, client.peer, PLATNET_ERR_NO_SESSION);
        if (node.session.password[0] && !SameWide(password, node.session.password, PLATNET_PASSWORD_CHARS))
            return Refuse(node, client.peer, PLATNET_ERR_PASSWORD);
        if (node.session.flags & PLATNET_FLAG_NO_JOIN) return Refuse(node, client.peer, PLATNET_ERR_NOT_JOINABLE);
        if (Full(node)) return Refuse(node, client.peer, PLATNET_ERR_FULL);
        // Acceptance reserves no place, since Full counts players and not connections. Two
        // machines may be accepted for the last place; HostNewId then gives an id to the first
        // that asks and 0 to the other.
        client.accepted = true;
        tWriter w;
        w.U8(FRAME_ACCEPT);
        node.session.currentPlayers = static_cast<int32_t>(node.players.size());
        WriteSession(&w, node.session);
        // The players already there come with the acceptance: they are no news to the newcomer.
        w.U8(static_cast<uint8_t>(node.players.size()));
        for (const platNetPlayer& p : node.players)
        {
            w.I32(p.id);
            w.Wide(p.shortName, PLATNET_PLAYER_NAME_CHARS);
            w.Wide(p.longName, PLATNET_PLAYER_NAME_CHARS);
            w.U8(p.hostMachine ? 1 : 0);
        }
        SendFrame(node, client.peer, CHANNEL_CONTROL, w.bytes, true);
        return;
    }
    if (!client.accepted) return;
    if (kind == FRAME_CREATE_PLAYER)
    {
        char16_t shortName[PLATNET_PLAYER_NAME_CHARS], longName[PLATNET_PLAYER_NAME_CHARS];
        r.Wide(shortName, PLATNET_PLAYER_NAME_CHARS);
        r.Wide(longName, PLATNET_PLAYER_NAME_CHARS);
        if (!r.AtEnd()) return;
        // One player per machine: the sender of a message is then the player of its connection. The
        // creator learns the id before the others learn of the player, so it knows the news is its own.
        const int32_t id = client.player ? 0 : HostNewId(node);
        tWriter w;
        w.U8(FRAME_PLAYER_ID);
        w.I32(id);
        SendFrame(node, client.peer, CHANNEL_CONTROL, w.bytes, true);
        if (!id) return;
        HostAddPlayer(node, id, shortName, longName, false);
        client.player = id;
        PushEvent(node, PLATNET_PLAYER_CREATED, id, nullptr, 0);
    }
    else if (kind == FRAME_DESTROY_PLAYER)
    {
        const int32_t id = r.I32();
        // A client can remove only the player of its own connection.
        if (!r.AtEnd() || !id || id != client.player) return;
        // Cleared before the removal, so that a later disconnect does not remove the player again
        // and the client may ask for a new one.
        client.player = 0;
        HostRemovePlayer(node, id, false);
    }
}

// Runs from within a pump, often one made by a waiting call, and leaves its answers in joinAnswer
// and idAnswer for that call to find.
void ClientControl(tNode& node, tReader& r)
{
    const uint8_t kind = r.U8();
    switch (kind)
    {
    case FRAME_ACCEPT:
    {
        platNetSession s{};
        if (!ReadSession(&r, &s)) return;
        // The count is one byte, so at most 255 entries are made. A count the data cannot fill
        // makes the reader fail, and the whole frame is dropped below without touching the node.
        std::vector<platNetPlayer> players(r.U8());
        for (platNetPlayer& p : players)
        {
            p.id = r.I32();
            r.Wide(p.shortName, PLATNET_PLAYER_NAME_CHARS);
            r.Wide(p.longName, PLATNET_PLAYER_NAME_CHARS);
            p.hostMachine = r.U8() ? 1 : 0;
        }
        if (!r.AtEnd() || players.size() > PLATNET_MAX_PLAYERS) return;
        // These two are not on the wire, so the values used to connect are carried over before the
        // session is replaced.
        std::memcpy(s.address, node.session.address, sizeof s.address);
        s.port = node.session.port;
        node.session = s;
        node.players = std::move(players);
        node.joinAnswer = PLATNET_OK;
        return;
    }
    case FRAME_REFUSE:
    {
        const int32_t reason = r.I32();
        // A reason outside the known range becomes the generic error. A -1 taken as it came would
        // look like an answer still pending.
        if (r.ok) node.joinAnswer = reason > 0 && reason <= PLATNET_ERR_PORT ? reason : PLATNET_ERR_GENERIC;
        return;
    }
    case FRAME_PLAYER_ID:
    {
        const int32_t id = r.I32();
        // Dropped when nobody waits any more, for instance after platNet_CreatePlayer has given
        // up.
        if (!r.AtEnd() || !node.idWaiting) return;
        node.idAnswer = id;
        node.idWaiting = false;
        // Recorded before the news of the player is read. The host sends the id first and the
        // channel is reliable and ordered, so that news is recognised as this machine's own.
        if (id) node.own.push_back(id);
        return;
    }
    case FRAME_PLAYER_ADDED:
    {
        platNetPlayer p{};
        p.id = r.I32();
        r.Wide(p.shortName, PLATNET_PLAYER_NAME_CHARS);
        r.Wide(p.longName, PLATNET_PLAYER_NAME_CHARS);
        p.hostMachine = r.U8() ? 1 : 0;
        if (!r.AtEnd() || !p.id || FindPlayer(node, p.id)) return;
        node.players.push_back(p);
        // The machine that created the player hears of it from its own call, not as an event.
        if (std::find(node.own.begin(), node.own.end(), p.id) == node.own.end())
            PushEvent(node, PLATNET_PLAYER_CREATED, p.id, nullptr, 0);
        return;
    }
    case FRAME_PLAYER_REMOVED:
    {
        const int32_t id = r.I32();
        if (!r.AtEnd()) return;
        auto it = std::find_if(node.players.begin(), node.players.end(), [id](const platNetPlayer& p) { return p.id == id; });
        // Also the end of the host's echo for a player destroyed on this machine:
        // platNet_DestroyPlayer has already taken it off the list, so no event follows.
        if (it == node.players.end()) return;
        node.players.erase(it);
        PushEvent(node, PLATNET_PLAYER_DESTROYED, id, nullptr, 0);
        return;
    }
    case FRAME_SESSION:
    {
        platNetSession s{};
        if (!ReadSession(&r, &s) || !r.AtEnd()) return;
        std::memcpy(s.address, node.session.address, sizeof s.address);
        s.port = node.session.port;
        node.session = s;
        return;
    }
    default:
        return;
    }
}

// The host passes a client's message on: the sender is the player of the connection it came in on.
uint32_t Now();

// A machine sending faster than any game does is cut off; its messages of that window are dropped.
bool WithinRate(tClient& client, size_t size)
{
    const uint32_t now = Now();
    // Counting starts afresh with the first message after a full second. Unsigned subtraction
    // survives the clock's wrap: from 0xFFFFFF00 to 0x2E8 it gives 1000.
    if (now - client.rateStart >= 1000)
    {
        client.rateStart = now;
        client.rateCount = 0;
        client.rateBytes = 0;
    }
    // The size is that of the whole packet, so the 4 bytes of the addressee count too.
    client.rateBytes += size;
    if (++client.rateCount <= PLATNET_PEER_RATE && client.rateBytes <= PLATNET_PEER_BYTE_RATE) return true;
    client.drop = true;
    return false;
}

// Checks the rate first, so malformed packets use up the sender's allowance as well. The sender's
// id is taken from the connection, so a client cannot speak for another player.
void HostGame(tNode& node, tClient& client, const uint8_t* data, size_t size)
{
    if (client.drop || !WithinRate(client, size))
    {
        ++node.stats.dropped;
        return;
    }
    tReader r{data, size};
    const int32_t to = r.I32();
    const size_t length = size - r.pos;
    if (!r.ok || !client.accepted || !client.player || length < PLATNET_MIN_MESSAGE || length > PLATNET_MAX_MESSAGE)
    {
        ++node.stats.dropped;
        return;
    }
    const uint8_t* payload = data + r.pos;
    // The host may have several players of its own; a message to any one of them is delivered
    // here.
    const bool toHost = std::find(node.own.begin(), node.own.end(), to) != node.own.end();
    if (to == 0 || toHost) Deliver(node, client.player, payload, length);
    // One packet is shared by every machine it is passed on to (the transport counts its references).
    ENetPacket* packet = nullptr;
    // The sender gets no copy back. With 0 as addressee, every other client that has a player
    // receives one; otherwise only the client owning that player does.
    for (tClient& other : node.clients)
        if (&other != &client && other.accepted && other.player && (to == 0 || other.player == to))
        {
            if (!packet && !(packet = GameFrame(client.player, payload, length))) return;
            SendGameFrame(other.peer, packet);
        }
    DropUnsent(packet);
}

void ClientGame(tNode& node, const uint8_t* data, size_t size)
{
    tReader r{data, size};
    const int32_t from = r.I32();
    if (!r.ok)
    {
        ++node.stats.dropped;
        return;
    }
    // Size limits and a sender id of 0 are left to Deliver, which counts what it rejects as
    // dropped.
    Deliver(node, from, data + r.pos, size - r.pos);
}

// Reports the loss once: a second call finds inSession already cleared. Messages still in the
// queue stay there and can be read before the news.
void LoseSession(tNode& node)
{
    if (!node.inSession) return;
    node.inSession = false;
    node.players.clear();
    PushEvent(node, PLATNET_SESSION_LOST, 0, nullptr, 0);
}

void HandleEvent(tNode& node, ENetEvent& ev)
{
    switch (ev.type)
    {
    case ENET_EVENT_TYPE_CONNECT:
        // The message stream keeps its own acknowledgements and resends: ENet is not to thin out the
        // game's messages when a busy machine answers late (its throttle would stay where it is).
        enet_peer_throttle_configure(ev.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, 0, 0);
        // The host only lists the connection here, with the time from which its deadline runs; a
        // client answers at once with its join request.
        if (node.isHost)
            node.clients.push_back({ev.peer, false, 0, Now()});
        else if (ev.peer == node.server)
        {
            node.connected = true;
            tWriter w;
            w.U8(FRAME_JOIN);
            w.Bytes(node.session.application, PLATNET_GUID_BYTES);
            w.Bytes(node.session.instance, PLATNET_GUID_BYTES);
            w.Wide(node.joinPassword, PLATNET_PASSWORD_CHARS);
            SendFrame(node, ev.peer, CHANNEL_CONTROL, w.bytes, true);
            std::memset(node.joinPassword, 0, sizeof node.joinPassword);
        }
        break;
    case ENET_EVENT_TYPE_RECEIVE:
    {
        const uint8_t* data = ev.packet->data;
        const size_t size = ev.packet->dataLength;
        if (node.isHost)
        {
            // Packets from a peer no longer listed fall through to the destroy below.
            if (tClient* client = FindClient(node, ev.peer))
            {
                if (ev.channelID == CHANNEL_CONTROL)
                {
                    tReader r{data, size};
                    HostControl(node, *client, r);
                }
                else
                    HostGame(node, *client, data, size);
            }
        }
        else if (ev.peer == node.server)
        {
            if (ev.channelID == CHANNEL_CONTROL)
            {
                tReader r{data, size};
                ClientControl(node, r);
            }
            else if (node.inSession)
                ClientGame(node, data, size);
        }
        // A received packet belongs to the receiver. The handlers have copied what they keep, so
        // nothing points into it afterwards.
        enet_packet_destroy(ev.packet);
        break;
    }
    case ENET_EVENT_TYPE_DISCONNECT:
        if (node.isHost)
        {
            auto it = std::find_if(node.clients.begin(), node.clients.end(), [&](const tClient& c) { return c.peer == ev.peer; });
            if (it != node.clients.end())
            {
                // Taken out before the erase, which ends the iterator's life. With the entry gone,
                // the broadcast of the removal no longer goes to the peer that left.
                const int32_t player = it->player;
                node.clients.erase(it);
                if (player) HostRemovePlayer(node, player, false);
            }
        }
        else if (ev.peer == node.server)
        {
            node.server = nullptr;
            // A reason received earlier stays; only a connection that ends without any answer is
            // reported as no session.
            if (node.joinAnswer < 0) node.joinAnswer = PLATNET_ERR_NO_SESSION;
            LoseSession(node);
        }
        break;
    default:
        break;
    }
}

// The host closes the connections found too fast or not joined in time; their players leave.
void CloseDropped(tNode& node)
{
    if (!node.isHost) return;
    const uint32_t now = Now();
    // The deadline asks for a player, not just an acceptance: once it has passed since connecting,
    // a connection without one is closed.
    for (tClient& c : node.clients)
        if (!c.player && now - c.connectedAt > node.joinDeadline) c.drop = true;
    for (size_t i = 0; i < node.clients.size();)
    {
        tClient& c = node.clients[i];
        if (!c.drop)
        {
            ++i;
            continue;
        }
        // Both values are copied because c refers to the entry erased next.
        const int32_t player = c.player;
        ENetPeer* peer = c.peer;
        node.clients.erase(node.clients.begin() + static_cast<std::ptrdiff_t>(i));
        // This kind of disconnect raises no event on this side, so the player has to be removed
        // here and not in HandleEvent.
        enet_peer_disconnect_now(peer, 0);
        ++node.stats.disconnected;
        if (player) HostRemovePlayer(node, player, false);
    }
}

// What the transport itself keeps for a peer before the node takes it is bounded as well: a packet
// is never larger than the largest frame, and a peer whose packets wait beyond the bound has the rest
// dropped on arrival (the transport's lists stay short, so a flood costs no more per packet).
void BoundWire(ENetHost* host)
{
    // ENet sets its own limits when it creates a host, so this has to run after each creation, for
    // a host and for a client alike.
    host->maximumPacketSize = PLATNET_WIRE_PACKET;
    host->maximumWaitingData = PLATNET_WIRE_WAITING;
}

void Pump(tNode& node)
{
    if (!node.host) return;
    ENetEvent ev;
    // A budget of events a call: a flood waits on the wire (and is lost there) instead of in memory.
    for (int n = 0; n < PLATNET_PUMP_EVENTS && node.host && enet_host_service(node.host, &ev, 0) > 0; ++n)
        HandleEvent(node, ev);
    // Runs after the events, when no handler holds a reference to a client any more. The flush
    // then sends the answers within the same call.
    CloseDropped(node);
    Flush(node);
}

// Host and client may live in one process. A call waiting on one node has to pump the others too,
// or the answer would never be produced.
void PumpAll()
{
    for (tNode& node : nodes)
        Pump(node);
}

tNode* NodeOfHost(ENetHost* host)
{
    for (tNode& node : nodes)
        if (node.host == host) return &node;
    return nullptr;
}

// The host answers a session search on its own port, outside the connections.
int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent*)
{
    // ENet calls this for every datagram before reading it as its own. Returning 0 passes it on;
    // returning 1 means it was dealt with here.
    const size_t size = host->receivedDataLength;
    const uint8_t* data = host->receivedData;
    if (size != sizeof QUERY_MAGIC + PLATNET_GUID_BYTES || std::memcmp(data, QUERY_MAGIC, sizeof QUERY_MAGIC) != 0)
        return 0;
    tNode* node = NodeOfHost(host);
    // A search for another application is swallowed without a reply.
    if (!node || !node->isHost || std::memcmp(data + 4, node->session.application, PLATNET_GUID_BYTES) != 0) return 1;
    tWriter w;
    w.Bytes(REPLY_MAGIC, sizeof REPLY_MAGIC);
    node->session.currentPlayers = static_cast<int32_t>(node->players.size());
    WriteSession(&w, node->session);
    ENetBuffer buffer{w.bytes.data(), w.bytes.size()};
    // Sent straight through the socket to the address the query came from, as the searcher has no
    // connection to this host.
    enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
    return 1;
}

// Only forgets the pointers; platNet_Close destroys the ENet host before calling this. Statistics,
// faults, muting and the join deadline are kept for the node's next session.
void ResetNode(tNode& node)
{
    node.host = nullptr;
    node.server = nullptr;
    node.isHost = node.inSession = node.connected = false;
    node.session = {};
    node.players.clear();
    node.own.clear();
    node.clients.clear();
    node.events.clear();
    node.joinAnswer = -1;
    std::memset(node.joinPassword, 0, sizeof node.joinPassword);
    node.idWaiting = false;
    node.idAnswer = 0;
    node.holding = false;
    node.held = {};
    node.waiting.clear();
}

uint32_t Now()
{
    return enet_time_get();
}
} // namespace

int platNet_Startup()
{
    if (started) return 1;
    if (enet_initialize() != 0) return 0;
    started = true;
    current = 0;
    return 1;
}

// platNet_Close works on the selected node, so the selection is moved across all of them. The
// search socket and the hosts must be gone before ENet itself is shut down.
void platNet_Shutdown()
{
    if (!started) return;
    platNet_EndSearch();
    for (int i = 0; i < PLATNET_NODES; ++i)
    {
        current = i;
        platNet_Close();
        nodes[i].stats = {};
        nodes[i].loss = nodes[i].reorder = 0;
        nodes[i].muted = false;
    }
    current = 0;
    enet_deinitialize();
    started = false;
}

void platNet_Flush()
{
    if (started) Flush(Node());
}

void platNet_Service()
{
    if (started) PumpAll();
}

int platNet_SelectNode(int node)
{
    if (node < 0 || node >= PLATNET_NODES) return 0;
    current = node;
    return 1;
}

int platNet_Host(const platNetSession* session, uint16_t port)
{
    if (!started || !session) return PLATNET_ERR_GENERIC;
    // Ends whatever the selected node was doing, even if creating the new host then fails.
    platNet_Close();
    tNode& node = Node();
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    node.host = enet_host_create(&address, PLATNET_MAX_PLAYERS, CHANNELS, 0, 0);
    if (!node.host) return PLATNET_ERR_PORT;
    BoundWire(node.host);
    // Port 0 took any free one: ask the socket which.
    ENetAddress bound{};
    if (!port && enet_socket_get_address(node.host->socket, &bound) == 0) address.port = bound.port;
    node.host->intercept = Intercept;
    node.session = *session;
    std::random_device random;
    // Each session gets a fresh random instance. A join must present it, so an old search result
    // is refused even if a new session runs at the same address and port.
    for (uint8_t& b : node.session.instance)
        b = static_cast<uint8_t>(random());
    node.session.hasPassword = node.session.password[0] ? 1 : 0;
    node.session.port = address.port;
    node.isHost = node.inSession = true;
    node.nextId = FIRST_PLAYER_ID;
    return PLATNET_OK;
}

namespace
{
// The one session search a process runs at a time: its socket, what it asked and what answered.
struct tSearch
{
    ENetSocket socket = ENET_SOCKET_NULL;
    bool broadcast = false;
    uint8_t application[PLATNET_GUID_BYTES] = {};
    std::vector<platNetSession> found;
};
tSearch search;

// Takes the answers that have arrived, without waiting; true when one was read.
bool ReadAnswers()
{
    bool read = false;
    // The number of datagrams read per call is bounded, so a stream of answers cannot keep the
    // caller here.
    for (int n = 0; n < PLATNET_MAX_SESSIONS_FOUND * 4 && search.socket != ENET_SOCKET_NULL; ++n)
    {
        uint8_t reply[1024];
        ENetBuffer in{reply, sizeof reply};
        ENetAddress from{};
        const int got = enet_socket_receive(search.socket, &from, &in, 1);
        if (got <= 0) break;
        read = true;
        tReader r{reply, static_cast<size_t>(got)};
        uint8_t magic[4];
        r.Take(magic, sizeof magic);
        platNetSession s{};
        // Anyone can send to this socket, so an answer counts only with the right mark, an exact
        // length and the application searched for.
        if (!r.ok || std::memcmp(magic, REPLY_MAGIC, sizeof magic) != 0 || !ReadSession(&r, &s) || !r.AtEnd() ||
            std::memcmp(s.application, search.application, PLATNET_GUID_BYTES) != 0)
            continue;
        bool seen = false;
        for (const platNetSession& f : search.found)
            seen = seen || std::memcmp(f.instance, s.instance, PLATNET_GUID_BYTES) == 0;
        // One host may be heard more than once; its instance shows that the answers belong to the
        // same session.
        if (seen || search.found.size() >= PLATNET_MAX_SESSIONS_FOUND) continue;
        // The address to join is where the answer came from, not something the answer claims.
        enet_address_get_host_ip(&from, s.address, sizeof s.address);
        s.port = from.port;
        search.found.push_back(s);
    }
    return read;
}
} // namespace

int platNet_BeginSearch(const char* address, uint16_t port, const uint8_t* application)
{
    // An earlier search ends in any case, also when the new one cannot be started.
    platNet_EndSearch();
    if (!started || !application) return PLATNET_ERR_GENERIC;
    ENetAddress to{};
    to.port = port ? port : PLATNET_DEFAULT_PORT;
    const bool broadcast = !address || !*address;
    if (broadcast)
        to.host = ENET_HOST_BROADCAST;
    else if (enet_address_set_host(&to, address) != 0)
        return PLATNET_ERR_NO_SESSION;
    ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (socket == ENET_SOCKET_NULL) return PLATNET_ERR_GENERIC;
    // ReadAnswers relies on this: its receive must return at once when nothing has arrived.
    enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1);
    enet_socket_set_option(socket, ENET_SOCKOPT_BROADCAST, 1);
    uint8_t query[sizeof QUERY_MAGIC + PLATNET_GUID_BYTES];
    std::memcpy(query, QUERY_MAGIC, sizeof QUERY_MAGIC);
    std::memcpy(query + sizeof QUERY_MAGIC, application, PLATNET_GUID_BYTES);
    ENetBuffer buffer{query, sizeof query};
    if (enet_socket_send(socket, &to, &buffer, 1) < 0)
    {
        enet_socket_destroy(socket);
        return PLATNET_ERR_NO_SESSION;
    }
    // Stored only after the query has gone out, so a failed start leaves no search running.
    search.socket = socket;
    search.broadcast = broadcast;
    std::memcpy(search.application, application, PLATNET_GUID_BYTES);
    return PLATNET_OK;
}

// Returns 1 as long as a search runs, with or without results, and the list grows from call to
// call. The query itself is not sent again.
int platNet_PollSearch(platNetSession* out, int max, int* count)
{
    if (count) *count = 0;
    if (search.socket == ENET_SOCKET_NULL) return 0;
    // Lets a host in this same process answer the query.
    PumpAll();
    ReadAnswers();
    const int found = static_cast<int>(search.found.size());
    for (int i = 0; out && i < found && i < max; ++i)
        out[i] = search.found[static_cast<size_t>(i)];
    // With 5 found and a max of 3 the count is 3; a negative max gives 0.
    if (count) *count = std::min(found, std::max(max, 0));
    return 1;
}

int platNet_Searching()
{
    return search.socket != ENET_SOCKET_NULL;
}

void platNet_EndSearch()
{
    if (search.socket != ENET_SOCKET_NULL) enet_socket_destroy(search.socket);
    search.socket = ENET_SOCKET_NULL;
    search.found.clear();
}

int platNet_FindSessions(const char* address, uint16_t port, const uint8_t* application, uint32_t waitMs,
                         platNetSession* out, int max, int* count)
{
    if (count) *count = 0;
    const int begun = platNet_BeginSearch(address, port, application);
    if (begun != PLATNET_OK) return begun;
    const uint32_t start = Now();
    // An address asked directly answers once; a broadcast is heard out for the whole wait.
    while (Now() - start < waitMs && (search.broadcast || search.found.empty()))
    {
        PumpAll();
        if (!ReadAnswers()) Sleep1();
    }
    int found = 0;
    // Copies the results before platNet_EndSearch clears them.
    platNet_PollSearch(out, max, &found);
    platNet_EndSearch();
    if (count) *count = found;
    return found ? PLATNET_OK : PLATNET_ERR_NO_SESSION;
}

int platNet_Join(const platNetSession* found, const char16_t* password)
{
    if (!started || !found) return PLATNET_ERR_GENERIC;
    platNet_Close();
    tNode& node = Node();
    ENetAddress address{};
    if (enet_address_set_host(&address, found->address) != 0) return PLATNET_ERR_NO_SESSION;
    address.port = found->port ? found->port : PLATNET_DEFAULT_PORT;
    // Without an address to listen on, ENet makes a client; one peer is enough, the host of the
    // session.
    node.host = enet_host_create(nullptr, 1, CHANNELS, 0, 0);
    if (!node.host) return PLATNET_ERR_GENERIC;
    BoundWire(node.host);
    // A provisional description: application and instance go into the join request, and the
    // acceptance replaces it with the host's own.
    std::memcpy(node.session.application, found->application, PLATNET_GUID_BYTES);
    std::memcpy(node.session.instance, found->instance, PLATNET_GUID_BYTES);
    std::memcpy(node.session.address, found->address, sizeof node.session.address);
    node.session.address[sizeof node.session.address - 1] = 0;
    node.session.port = address.port;
    CopyWide(node.joinPassword, PLATNET_PASSWORD_CHARS, password);
    node.joinAnswer = -1;
    // Only starts connecting. HandleEvent sends the join request once the connection stands, which
    // is why the password is stored on the node first.
    node.server = enet_host_connect(node.host, &address, CHANNELS, 0);
    if (!node.server)
    {
        platNet_Close();
        return PLATNET_ERR_GENERIC;
    }
    const uint32_t start = Now();
    while (node.joinAnswer < 0 && Now() - start < JOIN_WAIT_MS)
    {
        PumpAll();
        if (node.joinAnswer < 0) Sleep1();
    }
    const int answer = node.joinAnswer < 0 ? PLATNET_ERR_TIMEOUT : node.joinAnswer;
    if (answer != PLATNET_OK)
    {
        platNet_Close();
        return answer;
    }
    // Set only after the acceptance, so a connection lost while joining gives an error code and no
    // event of a lost session.
    node.inSession = true;
    return PLATNET_OK;
}

// The peers are told once, without waiting for a confirmation. Events not yet received are
// discarded with the rest of the node's state.
void platNet_Close()
{
    if (!started) return;
    tNode& node = Node();
    if (node.host)
    {
        if (node.server) enet_peer_disconnect_now(node.server, 0);
        for (tClient& c : node.clients)
            enet_peer_disconnect_now(c.peer, 0);
        enet_host_flush(node.host);
        enet_host_destroy(node.host);
    }
    ResetNode(node);
}

int platNet_InSession()
{
    return Node().inSession ? 1 : 0;
}

int platNet_IsHost()
{
    return Node().isHost ? 1 : 0;
}

int platNet_GetSession(platNetSession* out)
{
    tNode& node = Node();
    if (!out || !node.inSession) return 0;
    node.session.currentPlayers = static_cast<int32_t>(node.players.size());
    *out = node.session;
    // The host gets its own password back; a client sees only whether there is one.
    if (!node.isHost) std::memset(out->password, 0, sizeof out->password);
    return 1;
}

// The identity of the session cannot be changed: instance, application, address and port are taken
// from the running one. A lower player limit removes nobody, it only stops new players.
int platNet_SetSession(const platNetSession* session)
{
    tNode& node = Node();
    if (!session || !node.inSession || !node.isHost) return 0;
    platNetSession s = *session;
    std::memcpy(s.instance, node.session.instance, PLATNET_GUID_BYTES);
    std::memcpy(s.application, node.session.application, PLATNET_GUID_BYTES);
    std::memcpy(s.address, node.session.address, sizeof s.address);
    s.port = node.session.port;
    s.hasPassword = s.password[0] ? 1 : 0;
    node.session = s;
    tWriter w;
    w.U8(FRAME_SESSION);
    WriteSession(&w, node.session);
    BroadcastControl(node, w.bytes);
    Flush(node);
    return 1;
}

// The host answers itself at once and may create several players. A client asks and waits, and
// gets 0 when it is refused, runs out of time or loses the session.
int32_t platNet_CreatePlayer(const char16_t* shortName, const char16_t* longName)
{
    tNode& node = Node();
    if (!node.inSession) return 0;
    if (node.isHost)
    {
        const int32_t id = HostNewId(node);
        if (!id) return 0;
        HostAddPlayer(node, id, shortName, longName, true);
        node.own.push_back(id);
        Flush(node);
        return id;
    }
    if (!node.server) return 0;
    tWriter w;
    w.U8(FRAME_CREATE_PLAYER);
    w.Wide(shortName, PLATNET_PLAYER_NAME_CHARS);
    w.Wide(longName, PLATNET_PLAYER_NAME_CHARS);
    node.idWaiting = true;
    node.idAnswer = 0;
    SendFrame(node, node.server, CHANNEL_CONTROL, w.bytes, true);
    Flush(node);
    const uint32_t start = Now();
    while (node.idWaiting && node.inSession && Now() - start < PLAYER_WAIT_MS)
    {
        PumpAll();
        if (node.idWaiting) Sleep1();
    }
    node.idWaiting = false;
    return node.idAnswer;
}

int platNet_DestroyPlayer(int32_t id)
{
    tNode& node = Node();
    auto it = std::find(node.own.begin(), node.own.end(), id);
    if (!node.inSession || it == node.own.end()) return 0;
    node.own.erase(it);
    if (node.isHost)
        HostRemovePlayer(node, id, true);
    else if (node.server)
    {
        tWriter w;
        w.U8(FRAME_DESTROY_PLAYER);
        w.I32(id);
        SendFrame(node, node.server, CHANNEL_CONTROL, w.bytes, true);
        // Removed here without waiting for the host, so the player is gone from the list as soon
        // as the call returns.
        node.players.erase(std::remove_if(node.players.begin(), node.players.end(),
                                          [id](const platNetPlayer& p) { return p.id == id; }),
                           node.players.end());
    }
    Flush(node);
    return 1;
}

// Returns the full number of players even when max is smaller, so a null out serves to ask for the
// count. The pump may add events to the queue.
int platNet_GetPlayers(platNetPlayer* out, int max)
{
    tNode& node = Node();
    Pump(node);
    const int n = static_cast<int>(node.players.size());
    for (int i = 0; out && i < n && i < max; ++i)
        out[i] = node.players[static_cast<size_t>(i)];
    return n;
}

int32_t platNet_GetHostPlayer()
{
    tNode& node = Node();
    if (!node.inSession) return 0;
    for (const platNetPlayer& p : node.players)
        if (p.hostMachine) return p.id;
    return 0;
}

int platNet_Send(int32_t from, int32_t to, const void* data, size_t size)
{
    tNode& node = Node();
    if (!node.inSession || !data || size < PLATNET_MIN_MESSAGE || size > PLATNET_MAX_MESSAGE ||
        std::find(node.own.begin(), node.own.end(), from) == node.own.end())
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    int sent = 0;
    if (node.muted)
        sent = 1; // lost on the link, as far as the sender can tell
    else if (node.isHost)
    {
        ENetPacket* packet = nullptr;
        // A player id that no client owns reaches nobody, and the call returns 0. The players of
        // the host itself are not served from here.
        for (tClient& c : node.clients)
            if (c.accepted && c.player && (to == 0 || c.player == to))
            {
                if (!packet && !(packet = GameFrame(from, bytes, size))) break;
                SendGameFrame(c.peer, packet);
                sent = 1;
            }
        DropUnsent(packet);
        // A message to every player with nobody else in the session has reached all of them.
        if (to == 0) sent = 1;
    }
    else if (node.server)
    {
        // The frame carries only the addressee; the host adds the sender from the connection.
        ENetPacket* packet = GameFrame(to, bytes, size);
        SendGameFrame(node.server, packet);
        DropUnsent(packet);
        sent = 1;
    }
    // Game messages leave together at the next flush (the session's, once a frame) or the next receive.
    if (sent)
    {
        // Counts the call once, however many machines the message goes to.
        ++node.stats.messagesSent;
        node.stats.bytesSent += static_cast<uint32_t>(size);
    }
    return sent;
}

namespace
{
// Must run while the event still exists, since it needs its size. An entry that reaches 0 is
// erased, so the map lists only senders with messages waiting.
void Taken(tNode& node, const tEvent& event)
{
    if (event.kind != PLATNET_MESSAGE) return;
    auto it = node.waiting.find(event.from);
    if (it == node.waiting.end()) return;
    it->second.bytes -= std::min(it->second.bytes, event.bytes.size());
    if (it->second.count && --it->second.count == 0) node.waiting.erase(it);
}
} // namespace

int platNet_Receive(int32_t* from, void* buffer, size_t* size)
{
    tNode& node = Node();
    // The wire is read again once what it gave has been taken.
    if (node.events.empty()) Pump(node);
    // With nothing newer to swap places with, the held message is released now; otherwise the last
    // one of a burst would stay back.
    if (node.events.empty() && node.holding)
    {
        node.events.push_back(std::move(node.held));
        node.holding = false;
    }
    if (node.events.empty()) return PLATNET_NOTHING;
    tEvent& event = node.events.front();
    Taken(node, event);
    if (from) *from = event.from;
    if (event.kind != PLATNET_MESSAGE)
    {
        const int kind = event.kind;
        if (size) *size = 0;
        node.events.pop_front();
        return kind;
    }
    // A message that does not fit is discarded, not kept for another try, and *size is left
    // unchanged.
    if (!buffer || !size || *size < event.bytes.size())
    {
        node.events.pop_front();
        return PLATNET_FAILED;
    }
    std::memcpy(buffer, event.bytes.data(), event.bytes.size());
    *size = event.bytes.size();
    ++node.stats.messagesReceived;
    node.events.pop_front();
    return PLATNET_MESSAGE;
}

// The same seed gives the same draws, so a run with the same messages loses and swaps the same
// ones. Percentages are clamped: 150 becomes 100.
void platNet_SetFaults(int lossPercent, int reorderPercent, uint32_t seed)
{
    tNode& node = Node();
    node.loss = std::clamp(lossPercent, 0, 100);
    node.reorder = std::clamp(reorderPercent, 0, 100);
    node.faults.seed(seed ? seed : 1);
}

void platNet_SetMuted(int muted)
{
    Node().muted = muted != 0;
}

const platNetStats* platNet_GetStats()
{
    return &Node().stats;
}

// Adds up the game messages of all senders, the held one included; news of players is not counted.
size_t platNet_GetWaiting()
{
    size_t n = 0;
    for (const auto& [from, w] : Node().waiting)
        n += w.count;
    return n;
}

void platNet_SetJoinDeadline(uint32_t ms)
{
    Node().joinDeadline = ms ? ms : PLATNET_JOIN_DEADLINE_MS;
}

// Sends the bytes as they are, without a frame or a size check, to the host from a client and to
// every connection, accepted or not, from a host. The flag bookkeeping chooses both the channel
// and reliable delivery.
int platNet_SendRaw(const void* data, size_t size, int bookkeeping)
{
    tNode& node = Node();
    if (!node.host || (!data && size)) return 0;
    const std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    const enet_uint8 channel = bookkeeping ? CHANNEL_CONTROL : CHANNEL_GAME;
    if (node.server)
        SendFrame(node, node.server, channel, bytes, bookkeeping != 0);
    for (tClient& c : node.clients)
        SendFrame(node, c.peer, channel, bytes, bookkeeping != 0);
    Flush(node);
    return 1;
}
