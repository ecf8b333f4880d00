#pragma once

#include "ui/Form.h"

#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class TNumEdit;

namespace erp::forms {
class MenuItem;
class SpeedButton;
} // namespace erp::forms

namespace erp::report {
class Document;
class Report;
class ReportPreview;
class RowSource;
} // namespace erp::report

/// The preview of a report: its pages one at a time, with page navigation, a page box, a zoom
/// list and printing. Created by its caller for one preview and freed afterwards.
class TF_Preview : public erp::ui::Form
{
    Q_OBJECT
public:
    explicit TF_Preview(QObject *owner = nullptr);
    ~TF_Preview() override;

    erp::report::ReportPreview *ppViewer1; // owned (child)
    QFrame *Panel1;                        // owned (child)
    QLabel *L_Status;                      // owned (child)
    QWidget *ToolBar1;                     // owned (child)
    erp::forms::SpeedButton *B_Sair;
    erp::forms::SpeedButton *B_Imprime;
    erp::forms::SpeedButton *SpeedButton3;
    erp::forms::SpeedButton *SpeedButton4;
    erp::forms::SpeedButton *SpeedButton5;
    erp::forms::SpeedButton *SpeedButton6;
    TNumEdit *NumEdit1;
    QComboBox *AdrockComboBox1;
    QMenu *PopupMenu1;
    erp::forms::MenuItem *Imprime1;
    erp::forms::MenuItem *Irparapgina1;
    erp::forms::MenuItem *Zoom1;
    erp::forms::MenuItem *Sair1;

    /// Whether the report has been generated completely once in this showing.
    bool Executed = false;
    /// What "&Imprime" does when the caller has its own way to print what it showed; empty: asks
    /// for a printer and prints the document.
    std::function<void()> AcaoImprime;

    /// Creates the preview (owned by Dono) into `F_Preview`, shows the report over the records of
    /// Dados in it modally, at page width or with the whole page in view, and frees it, also when
    /// laying out or showing fails.
    void ExecutaPreview(QObject *Dono,
                        erp::report::Report &Report,
                        erp::report::RowSource *Dados,
                        bool PaginaInteira = false);

    /// Creates the preview (owned by Dono) into `F_Preview` under the caption Titulo, shows the pages
    /// of Documento in it modally, and frees it. Its print command runs Imprime (empty: asks for a
    /// printer).
    void ExecutaPreview(QObject *Dono,
                        erp::report::Document Documento,
                        const QString &Titulo,
                        std::function<void()> Imprime = {});

    /// Lays the report out over the records of Dados (nullptr: none) and shows it modally. The
    /// print date is the local clock's when the report has none of its own.
    void Execute(erp::report::Report &Report, erp::report::RowSource *Dados = nullptr);

    /// Shows pages laid out beforehand modally.
    void Execute(erp::report::Document Documento);

    void FormShow();
    void AdrockComboBox1Change();
    void ppViewer1PageChange();
    void ppViewer1StatusChange();
    void NumEdit1Enter();
    /// Goes to the page the box holds; a text that is no integer raises a conversion error.
    void NumEdit1Exit();
    /// Key down in the page box: Key is a Qt::Key; setting it to 0 consumes the key.
    void NumEdit1KeyDown(int &Key, Qt::KeyboardModifiers Shift);
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void B_ImprimeClick();
    void Imprime1Click();
    void Irparapgina1Click();
    void Zoom1Click();
    void B_SairClick();
    void Sair1Click();
};

/// Created by whoever previews a report, for that one preview.
extern TF_Preview *F_Preview;

/// Creates the preview (owned by Dono) into `F_Preview`, shows the report over the records of
/// Dados in it modally, at page width or with the whole page in view, and frees it, also when
/// laying out or showing fails.
void ExecutaPreview(QObject *Dono,
                    erp::report::Report &Report,
                    erp::report::RowSource *Dados,
                    bool PaginaInteira = false);

/// Creates the preview (owned by Dono) into `F_Preview` under the caption Titulo, shows the pages
/// of Documento in it modally, and frees it. Its print command runs Imprime (empty: asks for a
/// printer).
void ExecutaPreview(QObject *Dono,
                    erp::report::Document Documento,
                    const QString &Titulo,
                    std::function<void()> Imprime = {});

/// Lays the report out over the records of Dados (nullptr: none); a report without a print date
/// of its own prints the local clock's.
erp::report::Document RenderizaRelatorio(erp::report::Report &Report,
                                         erp::report::RowSource *Dados = nullptr);

/// Asks for a printer, with page numbers, through the dialog service (a QPrintDialog named
/// "PrintDialog") and prints the document on it. False when the dialog was cancelled; a printer
/// that cannot start throws erp::Error.
bool ImprimeDocumento(const erp::report::Document &Documento, QWidget *Pai = nullptr);
