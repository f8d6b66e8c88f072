#pragma once
// Firmware image files (both pages' open and save buttons) and the network firmware update
// (IAP page). Owns the image store, the chosen file names and NetIapSession.

#include "firmware/FileDialogs.h"
#include "firmware/FirmwareImage.h"
#include "firmware/NetIapSession.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <span>

class TForm1;

class IapPage {
public:
    explicit IapPage(TForm1& form);
    ~IapPage();

    static constexpr std::uint8_t kStopped = firmware::NetIapSession::Stopped;
    std::uint8_t NetIapState() const { return session_.state; }
    void NetIapStep(); // one step of NetIapSession, paced by the tick

    // --- USART page: the serial image file -------------------------------------------------
    void SpeedButton15Click(); // choose the file (OpenDialog1)
    // The load half of SpeedButton12Click: loads the chosen file into slot 0. Nothing happens
    // when no file was chosen; afterwards image()[0].length is 0 when there is no image.
    void LoadSerialImage();
    void SavePatchClick(); // save slot 0 as ".wd" (SaveDialog1)

    // --- IAP page -----------------------------------------------------------------------------
    void SpeedButton16Click();   // choose and load slot 1 (OpenDialog2)
    void SpeedButtonSaveClick(); // save slot 1 as ".IAP" (SaveDialog2)
    void SpeedButton17Click();   // after a confirmation: send the start markers
    void SpeedButton19Click();   // start the transfer
    // Builds one firmware datagram in ArtNetTxBuffer and sends it to ComboBoxSend's host.
    bool SendIapPacket(bool marker, std::span<const std::uint8_t> payload);

    firmware::FirmwareImage& image() { return image_; }
    firmware::NetIapSession& session() { return session_; }
    const QStringList& OpenDialog1Files() const { return openDialog1Files_; }
    const QStringList& OpenDialog2Files() const { return openDialog2Files_; }

    // Tests answer the dialogs with a ScriptedFileDialogs.
    void SetFileDialogs(std::unique_ptr<FileDialogs> dialogs) { dialogs_ = std::move(dialogs); }
    FileDialogs& fileDialogs() { return *dialogs_; }

private:
    class SessionIo;
    int NodesReached(const QString& host) const; // listed nodes on that broadcast address
    void SaveSlot(int slot, const FileDialogs::Request& request, const QStringList& accepted);
    void Memo(std::string_view lines);
    void LogBatch(std::string_view lines);

    TForm1& form_;
    firmware::FirmwareImage image_;
    firmware::NetIapSession session_;
    std::unique_ptr<FileDialogs> dialogs_;
    std::unique_ptr<SessionIo> io_;
    QStringList openDialog1Files_;
    QStringList openDialog2Files_;
};
