/*
 * Asks for the number of a load, typed or picked from a search, and hands it to the load window
 * that owns the dialog. Search and confirmation both use the text from textoRomaneios and the
 * company selected in the order list, so a typed number must pass the same selection as a picked
 * one. Confirming writes the result into the owner before closing; closing without confirming
 * leaves the owner untouched and cancela at 1.
 */
#include "loads/U_DigitacaoPedidoSelecionaRomaneio.h"

#include "core/Error.h"
#include "core/Format.h"
#include "db/Database.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/NumEdit.h"
#include "forms/U_PesquisaGlobal5.h"
#include "frame/U_Datamodule_Library.h"
#include "loads/C_AdicionaPedidoRomaneio.h"
#include "loads/RomaneioSql.h"
#include "orders/U_DigitacaoPedido.h"
#include "ui/Dialogs.h"
#include "ui/Handlers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <cmath>

using erp::Value;
using erp::db::Query;

TF_DigitacaoPedidoSelecionaRomaneio *F_DigitacaoPedidoSelecionaRomaneio = nullptr;

namespace {

// Throws when the order list does not exist, since both queries need its company and there is no
// default to fall back on.
Value empresaDaLista()
{
    if (F_DigitacaoPedido == nullptr)
        throw erp::Error(QStringLiteral("A lista de pedidos não está aberta."));
    return F_DigitacaoPedido->EmpresaSelecionada();
}

} // namespace

TF_DigitacaoPedidoSelecionaRomaneio::TF_DigitacaoPedidoSelecionaRomaneio(QObject *owner)
    : TF_Single_Form5(owner)
{
    setName(QStringLiteral("F_DigitacaoPedidoSelecionaRomaneio"));
    setCaption(QStringLiteral("Selecione o Romaneio"));
    B_Sair->setText(QStringLiteral("&Ok"));
    SpeedButton3 = new erp::forms::SpeedButton(ToolBar1,
                                               QStringLiteral("SpeedButton3"),
                                               QStringLiteral("&Cancel"),
                                               QStringLiteral("Sair do programa"));
    Sair1->setText(QStringLiteral("C&onfirma"));
    Sair1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});

    auto *linha = new QHBoxLayout;
    linha->setContentsMargins(12, 12, 12, 12);
    Label1 = new QLabel(QStringLiteral("Romaneio"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    NumEdit1 = new TNumEdit(this);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    NumEdit1->setAlignment(Qt::AlignRight);
    NumEdit1->setMinimumWidth(120);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    linha->setSpacing(6);
    linha->addWidget(Label1);
    linha->addSpacing(4);
    linha->addWidget(NumEdit1, 1);
    linha->addWidget(SpeedButton1);
    Cliente->addLayout(linha);
    Cliente->addStretch(1);
    resize(320, 110);

    onCreate = [this] { FormCreate(); };
    // Catches the closes that pass through no button. B_SairClick sets m_confirmado before
    // closing, so a confirmed choice keeps cancela at 0.
    onClose = [this](erp::ui::CloseAction &) {
        if (!m_confirmado)
            cancela = 1;
    };
    B_Sair->OnClick = [this] { B_SairClick(); };
    SpeedButton3->OnClick = [this] { SpeedButton3Click(); };
    erp::ui::bind(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
}

void TF_DigitacaoPedidoSelecionaRomaneio::FormCreate()
{
    TF_Single_Form5::FormCreate();
    // Only a starting value: textoRomaneios reads the field at each search and confirmation, so a
    // later change takes effect at the next one.
    vFiltroDigitacaoPedido = QStringLiteral("R");
}

QString TF_DigitacaoPedidoSelecionaRomaneio::textoRomaneios() const
{
    return TextoRomaneiosSelecao(vFiltroDigitacaoPedido == QStringLiteral("R"));
}

void TF_DigitacaoPedidoSelecionaRomaneio::SpeedButton1Click()
{
    setActiveControl(NumEdit1);
    const Value chave = F_PesquisaGlobal5->Open(textoRomaneios(),
                                                {{QStringLiteral("CODIGO_EMPRESA"),
                                                  empresaDaLista()}},
                                                1,
                                                2,
                                                3,
                                                pgWordSearch);
    // A null key means nothing was picked, and the number already typed stays.
    if (!chave.isNull())
        NumEdit1->setValue(chave.toDouble());
}

void TF_DigitacaoPedidoSelecionaRomaneio::B_SairClick()
{
    const double chave = NumEdit1->Value();
    bool encontrado = false;
    // Only positive whole numbers reach the database: 1250 is looked up, while 0 or 12.5 goes
    // straight to the not-found message.
    if (chave > 0 && chave == std::trunc(chave)) {
        Query q(&DataBase());
        // The picker's own query is wrapped as a subquery, so the filter cannot drift from what
        // the search offers. The quotes around Romaneio matter, as PostgreSQL folds unquoted names
        // to lower case.
        q.setSqlText(QStringLiteral("SELECT 1 FROM (") + textoRomaneios()
                     + QStringLiteral(") L WHERE L.\"Romaneio\" = :ROMANEIO"));
        q.setParam(QStringLiteral("CODIGO_EMPRESA"), empresaDaLista());
        q.setParam(QStringLiteral("ROMANEIO"), Value(chave));
        q.open();
        encontrado = !q.isEmpty();
    }
    if (!encontrado) {
        erp::ui::messageDlg(QStringLiteral("Atenção! Romaneio não encontrado."),
                            erp::ui::Icon::Information,
                            {erp::ui::Result::Ok});
        return;
    }
    // The cast gives null for a missing owner or one of another class. Checking it before the
    // writes means a failure leaves both windows' fields unchanged.
    auto *janela = qobject_cast<TCF_AdicionaPedidoRomaneio *>(owner());
    if (janela == nullptr)
        throw erp::Error(QStringLiteral("A seleção de romaneio não pertence a uma janela de "
                                        "romaneio."));
    janela->sequencial_romaneio = erp::floatToStr(chave);
    janela->existe_romaneio = 1;
    cancela = 0;
    // Must precede the close, or onClose would turn the confirmation into a cancellation.
    m_confirmado = true;
    setModalResult(erp::ui::Result::Ok);
    if (!isModal())
        close();
}

void TF_DigitacaoPedidoSelecionaRomaneio::SpeedButton3Click()
{
    cancela = 1;
    close();
}
