#include "app/AccessibleNames.h"

#include <QWidget>

namespace {

struct AccessibleName {
    const char* objectName;
    const char* chinese;
    const char* english;
};

// Faders, spin buttons, the log, the grid, the lists and the picture-only buttons.
constexpr AccessibleName kNames[] = {
    {"Message", "消息日志", "Message log"},
    {"TreeView1", "节点列表", "Node list"},
    {"SpeedButton10", "清除消息", "Clear messages"},
    {"UpDownUniverse1", "端口A域调节", "Port A universe up/down"},
    {"UpDownUniverse2", "端口B域调节", "Port B universe up/down"},
    {"UpDownUniverse3", "端口C域调节", "Port C universe up/down"},
    {"UpDownUniverse4", "端口D域调节", "Port D universe up/down"},
    {"UpDown3", "DMX地址调节", "DMX address up/down"},
    {"ImageB", "打开配接窗口", "Open patch window"},
    {"ScrollBar1", "推子1", "Fader 1"},
    {"ScrollBar2", "推子2", "Fader 2"},
    {"ScrollBar3", "推子3", "Fader 3"},
    {"ScrollBar4", "推子4", "Fader 4"},
    {"ScrollBar5", "推子5", "Fader 5"},
    {"ScrollBar6", "推子6", "Fader 6"},
    {"ScrollBar7", "推子7", "Fader 7"},
    {"ScrollBar8", "推子8", "Fader 8"},
    {"ScrollBar9", "推子9", "Fader 9"},
    {"ScrollBar10", "推子10", "Fader 10"},
    {"ScrollBar11", "推子11", "Fader 11"},
    {"ScrollBar12", "推子12", "Fader 12"},
    {"ScrollBarDMX", "推子通道窗口", "Fader channel window"},
    {"UpDowndmxuni", "输出域调节", "Output universe up/down"},
    {"ListView1", "场景列表", "Scene list"},
    {"SpeedButton22", "保存场景文件", "Save show file"},
    {"UpDownviewuni", "监视域调节", "Monitor universe up/down"},
    {"StringGrid", "DMX通道电平", "DMX channel levels"},
    {"UpDownMyuniverse", "串口域调节", "Serial universe up/down"},
    {"SavePatch", "保存串口固件", "Save serial firmware file"},
    {"ProgressBarIAP", "串口升级进度", "Serial update progress"},
    {"SpeedButton17", "复位灯具进入升级", "Restart node into loader"},
    {"SpeedButtonSave", "保存网络固件", "Save network firmware file"},
    {"ProgressBarNetIAP", "网络升级进度", "Network update progress"},
    {"Memo1", "升级说明", "Update instructions"},
};

} // namespace

void ApplyAccessibleNames(QWidget& window, const QString& languageCode) {
    const bool english = languageCode == QLatin1String("ENU");
    for (const AccessibleName& entry : kNames) {
        if (auto* widget = window.findChild<QWidget*>(QLatin1String(entry.objectName)))
            widget->setAccessibleName(QString::fromUtf8(english ? entry.english : entry.chinese));
    }
}
