#pragma once
// Firmware image files (both pages' open and save buttons) and the network firmware update
// (IAP page). Owns the image store, the chosen file names and NetIapSession.

#include "firmware/FileDialogs.h"
#include "firmware/FirmwareImage.h"
#include "firmware/IapPageControls.h"
#include "firmware/NetIapSession.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <span>

class NetTools;
class PageHost;
class QComboBox;
class QLineEdit;

namespace artnet {
class NodeTable;
}

class IapPage {
public:
    // nodes and net: the listed nodes and adapters, to say how many nodes a restart reaches.
    // universeBox: the DMX page's universe, which firmware datagrams are addressed to.
    // sendBox: the window's destination host.
    IapPage(PageHost& host, const IapPageControls& controls, const artnet::NodeTable& nodes,
            const NetTools& net, QLineEdit* universeBox, QComboBox* sendBox);
    ~IapPage();

    static constexpr std::uint8_t kStopped = firmware::NetIapSession::Stopped;
    std::uint8_t NetIapState() const { return session_.state; }
    // The page's tick job while it is shown: a step of NetIapSession every 3 to 18 ticks,
    // as ComboBoxSpeed says.
    void TickJob();

    // --- USART page: the serial image file (its buttons call these) ----------------------------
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
    // Builds one firmware datagram in the transmit buffer and sends it to sendBox's host.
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
    QWidget* DialogParent() const;
    void Memo(std::string_view lines);
    void LogBatch(std::string_view lines);

    PageHost& host_;
    const IapPageControls ui_;
    const artnet::NodeTable& nodes_;
    const NetTools& net_;
    QLineEdit* const universeBox_;
    QComboBox* const sendBox_;
    firmware::FirmwareImage image_;
    firmware::NetIapSession session_;
    std::unique_ptr<FileDialogs> dialogs_;
    std::unique_ptr<SessionIo> io_;
    QStringList openDialog1Files_;
    QStringList openDialog2Files_;
    std::int32_t tickCounter_ = 0; // ticks since the last step
};
