#pragma once

#include "ui/Form.h"

#include <QString>

#include <exception>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;

/// The error window: every exception that escapes an event handler ends here once the host
/// handed its connection over. It shows the database's user message for the raw text and keeps
/// the raw text for support; accounting-posting errors open the inconsistency list instead.
class TF_Erro : public erp::ui::Form
{
    Q_OBJECT
public:
    explicit TF_Erro(QObject *owner = nullptr);

    QLabel *Image1;                   ///< background picture
    QLabel *Image2;                   ///< icon
    QPlainTextEdit *Memo1;            ///< the user message
    QToolButton *SpeedButton1;        ///< "&OK"
    QMenu *PopupMenu1;                ///< the memo's menu
    QAction *Copiarinformaestcnicas1; ///< "Copiar informações técnicas"
    QAction *Fechar1;                 ///< "Fechar" (Enter)

    /// The raw text of the error shown last.
    QString sMensagemTecnica;

    /// The application's exception handler.
    void Translate(QObject *Sender, std::exception_ptr E);
    /// Ends the modal show with OK.
    void SpeedButton1Click();
    /// Copies the shown and the technical text to the clipboard.
    void Copiarinformaestcnicas1Click();

    /// The text the copy puts on the clipboard.
    QString TextoInformacoesTecnicas() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    /// The database's user message for a raw error text; the raw text itself when the database
    /// cannot answer, so the user never gets an empty window.
    QString MensagemUsuario(const QString &mensagem) const;
    void ProcessaInconsistenciaContabil();
};

/// Lives from load to LibExit.
extern TF_Erro *F_Erro;
