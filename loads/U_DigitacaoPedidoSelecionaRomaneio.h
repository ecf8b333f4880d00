#pragma once

#include "forms/C_Form5.h"

#include <QString>

class QLabel;
class QToolButton;
class TNumEdit;

/// "Selecione o Romaneio": the key of an existing load not sealed yet, typed or looked up, for the
/// load window that owns the dialog; on confirmation the dialog writes it into that window.
class TF_DigitacaoPedidoSelecionaRomaneio : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_DigitacaoPedidoSelecionaRomaneio(QObject *owner = nullptr);

    /// "R": loads of the sales regions of their owners; anything else: of their orders' teams.
    QString vFiltroDigitacaoPedido;
    /// 1 when the user cancelled (also by the window's close box).
    int cancela = 0;

    QLabel *Label1;
    TNumEdit *NumEdit1;
    QToolButton *SpeedButton1;
    erp::forms::SpeedButton *SpeedButton3;

    void FormCreate();
    void SpeedButton1Click();
    void B_SairClick();
    void SpeedButton3Click();

private:
    /// The loads offered, with the company of the order list bound.
    QString textoRomaneios() const;
    bool m_confirmado = false;
};

/// The dialog while it exists; nullptr otherwise.
extern TF_DigitacaoPedidoSelecionaRomaneio *F_DigitacaoPedidoSelecionaRomaneio;
