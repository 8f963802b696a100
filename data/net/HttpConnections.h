#pragma once
// Connections kept open between the requests of one run (a sign-in, a
// textbook download), so that a run opens a connection to a server once
// instead of once per request. A run makes one HttpConnections and puts it
// in force on its thread with a Use; every request that thread makes
// meanwhile (CHttpRequest, HttpGetToMemory, downloads) takes a kept
// connection when there is one. Requests of other threads, and of a thread
// without a Use, open their own as before. libcurl's share interface keeps
// the connections and the name lookups; its locks let several threads use
// one object, though a run keeps it to its own thread.

#include <memory>

typedef void CURLSH;  // libcurl's own declaration of the share handle

class HttpConnections {
public:
    HttpConnections();
    ~HttpConnections();                                // closes the kept connections
    HttpConnections(const HttpConnections&) = delete;  // owns the share handle
    HttpConnections& operator=(const HttpConnections&) = delete;

    // Puts connections in force on this thread until it goes out of scope;
    // a Use inside another keeps the outer one's connections, so a helper
    // run on its caller's thread shares its caller's.
    class Use {
    public:
        explicit Use(HttpConnections& connections);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        HttpConnections* previous_;
    };

    // The share handle in force on the calling thread, or null.
    static CURLSH* OfThisThread();

private:
    struct State;
    std::unique_ptr<State> state_;
};
