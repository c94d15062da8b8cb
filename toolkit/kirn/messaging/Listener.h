// Broadcasters and listeners: a listener hears every broadcaster it was added to until either goes away.
#pragma once

#include <algorithm>
#include <vector>

namespace kirn::messaging {

// Broadcasters and listeners know each other through plain pointers kept in two lists, one on each
// side. AddListener writes both lists, while RemoveListener and either destructor clear both, so
// neither end keeps a pointer to a partner that is gone. Neither owns the other, and no lock
// guards the lists.
template <typename Message>
class Broadcaster;

template <typename Message>
class Listener {
public:
    Listener() = default;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    virtual ~Listener()
    {
        // RemoveListener erases from broadcasters_, so the loop walks a copy whose iterators stay
        // valid.
        const std::vector<Broadcaster<Message>*> attached = broadcasters_;
        for (Broadcaster<Message>* broadcaster : attached)
            broadcaster->RemoveListener(this);
    }
    virtual void Listen(Message message) = 0;
    bool IsListeningTo(const Broadcaster<Message>* broadcaster) const
    {
        return std::find(broadcasters_.begin(), broadcasters_.end(), broadcaster) != broadcasters_.end();
    }

private:
    friend class Broadcaster<Message>;
    std::vector<Broadcaster<Message>*> broadcasters_;
};

template <typename Message>
class Broadcaster {
public:
    Broadcaster() = default;
    Broadcaster(const Broadcaster&) = delete;
    Broadcaster& operator=(const Broadcaster&) = delete;
    ~Broadcaster()
    {
        for (Listener<Message>* listener : listeners_)
            Erase(listener->broadcasters_, this);
    }

    void AddListener(Listener<Message>* listener)
    {
        // A second add is ignored, so a listener hears each message once.
        if (!listener || listener->IsListeningTo(this))
            return;
        listeners_.push_back(listener);
        listener->broadcasters_.push_back(this);
    }
    void RemoveListener(Listener<Message>* listener)
    {
        Erase(listeners_, listener);
        Erase(listener->broadcasters_, this);
    }
    // Listeners hear the message in the order added; one removed meanwhile is not called.
    void BroadcastMessage(Message message)
    {
        // The copy lets Listen add or remove listeners. With A, B and C, if A removes B, the
        // search below skips B and C still hears; one added meanwhile waits for the next message.
        // The broadcaster must outlive the loop.
        const std::vector<Listener<Message>*> listeners = listeners_;
        for (Listener<Message>* listener : listeners) {
            if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
                listener->Listen(message);
        }
    }
    size_t GetListenerCount() const { return listeners_.size(); }

private:
    template <typename T>
    static void Erase(std::vector<T*>& list, T* item)
    {
        list.erase(std::remove(list.begin(), list.end(), item), list.end());
    }
    std::vector<Listener<Message>*> listeners_;
};

}
