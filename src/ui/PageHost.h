#pragma once
// What a page may ask of the window it sits in: the log, the error display, a question before
// a far-reaching action, the Art-Net send path, the program's folders and the language's texts.
// A page sees the window only through this and through the controls it is handed, so its
// header tells everything it touches.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>

class PageHost {
public:
    virtual ~PageHost() = default;

    virtual void Log(const QString& line) = 0;
    // A line logged at packet rate: shown with the others of its tick in one batch.
    virtual void LogBatched(const QString& line) = 0;
    // A received datagram that failed a check and changed nothing: says why, rate-limited.
    virtual void LogIgnored(const QString& fromIp, const QString& cause) = 0;
    // Empties the log on the screen (the log file keeps every line).
    virtual void ClearLog() = 0;
    virtual void ShowError(const QString& message) = 0;
    // Asks before an action that reaches beyond what the technician pointed at; true to go on.
    virtual bool Confirm(const QString& question) = 0;

    // The transmit buffer a packet is built in before SendArtNetPacket sends its first bytes.
    virtual std::span<std::uint8_t> Tx() = 0;
    // The ArtDmx/IAP sequence number for the next packet (1..255).
    virtual std::uint8_t TakeSequence() = 0;
    // Sends bytes 0..length-1 of the transmit buffer to host. From a click a failure throws
    // (the error display shows it); from the tick it is logged once until a send works.
    virtual bool SendArtNetPacket(const QString& host, std::size_t length) = 0;

    virtual QString ProgramFile(const QString& name) const = 0; // beside the program file
    virtual QString DataFile(const QString& name) const = 0;    // in the working folder
    // A text of the language in use, or fallback when the language files lack it.
    virtual QString Text(const QString& key, const QString& fallback) const = 0;

protected:
    PageHost() = default;
    PageHost(const PageHost&) = default;
    PageHost& operator=(const PageHost&) = default;
};
