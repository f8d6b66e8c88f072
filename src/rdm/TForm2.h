#pragma once
// The RDM patch window.

#include <QWidget>

class TForm1;

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(TForm1& form1, QWidget* parent = nullptr);

    // Selected row of the patch list, -1 for none (read by the identify sweep).
    int SelectedRow() const;
    void ApplyPatchLanguage();

private:
    TForm1& form1_;
};
