/*
 * Edits one row of MainTable as either a date range or a batch number, plus a quantity. FormShow
 * picks the panel from the item window's radio buttons and fills the boxes from the row. From then
 * on a change to batch or quantity goes straight into the row through poeCampos, while DataInicial
 * and DataFinal give the typed dates. B_GravaClick validates, writes the row and then hands over
 * to the base form's save. m_mostrando keeps the filling of the boxes from being taken for typing.
 */
#include "orders/U_DigitacaoPedidoDetalheProdutoCriterioExpedicao.h"

#include "core/Error.h"
#include "core/Format.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/U_DigitacaoPedidoDetalheProduto.h"
#include "ui/Dialogs.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using erp::Value;
using erp::db::DataSetState;

// Set by FormShow and cleared by the destructor, so it stays null until a window has been shown.
TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao *F_DigitacaoPedidoDetalheProdutoCriterioExpedicao
    = nullptr;

namespace {

// pai must already have a layout, because the label and the box are added to it without a check;
// painel supplies one.
QLineEdit *campo(QWidget *pai, const QString &rotulo, const QString &nome)
{
    auto *l = new QLabel(rotulo, pai);
    pai->layout()->addWidget(l);
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    pai->layout()->addWidget(e);
    return e;
}

QFrame *painel(QWidget *pai, const QString &nome)
{
    auto *p = new QFrame(pai);
    p->setObjectName(nome);
    new QHBoxLayout(p);
    return p;
}

void informa(const QString &texto)
{
    erp::ui::messageDlg(texto, erp::ui::Icon::Information, {erp::ui::Result::Ok});
}

} // namespace

TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao::TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao(
    QObject *owner)
    : TF_DetailGrid5(owner)
{
    setName(QStringLiteral("F_DigitacaoPedidoDetalheProdutoCriterioExpedicao"));
    setCaption(QStringLiteral("Detalhes Critério Expedição"));
    pnlData = painel(this, QStringLiteral("pnlData"));
    Cliente->addWidget(pnlData);
    AdrockDBDateTimeEdit1 = campo(pnlData,
                                  QStringLiteral("Data Inicial"),
                                  QStringLiteral("AdrockDBDateTimeEdit1"));
    AdrockDBDateTimeEdit2 = campo(pnlData,
                                  QStringLiteral("a"),
                                  QStringLiteral("AdrockDBDateTimeEdit2"));
    // With this mask an untouched box reads back as just its two slashes, which LeData turns into
    // an invalid date.
    for (QLineEdit *e : {AdrockDBDateTimeEdit1, AdrockDBDateTimeEdit2})
        e->setInputMask(QStringLiteral("99/99/9999;_"));
    pnlNumeroLote = painel(this, QStringLiteral("pnlNumeroLote"));
    Cliente->addWidget(pnlNumeroLote);
    DBEdit1 = campo(pnlNumeroLote, QStringLiteral("Número Lote"), QStringLiteral("DBEdit1"));
    auto *pnlQuantidade = painel(this, QStringLiteral("pnlQuantidade"));
    Cliente->addWidget(pnlQuantidade);
    DBEdit4 = campo(pnlQuantidade, QStringLiteral("Quantidade"), QStringLiteral("DBEdit4"));

    // The row follows what is typed, so every way of saving stores it.
    for (QLineEdit *e : {DBEdit1, DBEdit4})
        connect(e, &QLineEdit::textChanged, this, [this] { poeCampos(); });
    onShow = [this] { FormShow(); };
    B_Grava->OnClick = [this] { B_GravaClick(); };
    runCreate();
}

TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao::~TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao()
{
    // Another instance may have been shown since and taken the pointer over, so it is cleared only
    // while it still points here.
    if (F_DigitacaoPedidoDetalheProdutoCriterioExpedicao == this)
        F_DigitacaoPedidoDetalheProdutoCriterioExpedicao = nullptr;
}

// The text must be a complete, real date: 05/03/2024 gives 5 March, while 31/02/2024 or a
// half-typed date comes back invalid.
QDate TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao::LeData(const QLineEdit *edit)
{
    return QDate::fromString(edit->text().trimmed(), QStringLiteral("dd/MM/yyyy"));
}

void TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao::PoeData(QLineEdit *edit, const QDate &data)
{
    edit->setText(data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString());
}

QDate TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao::DataInicial() const
{
    return LeData(AdrockDBDateTimeEdit1);
}

QDate TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao::DataFinal() const
{
    return LeData(AdrockDBDateTimeEdit2);
}

double TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao::Quantidade() const
{
    double valor = 0;
    // Text that doesn't parse counts as 0 here, whereas poeCampos stores it as null.
    return erp::parseFloat(DBEdit4->text(), valor) ? valor : 0;
}

void TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao::FormShow()
{
    TF_DetailGrid5::FormShow();
    F_DigitacaoPedidoDetalheProdutoCriterioExpedicao = this;
    TF_DigitacaoPedidoDetalheProduto *item = F_DigitacaoPedidoDetalheProduto;
    if (item)
        item->criterio = 1;
    // With no item window, or with neither date option checked, the form asks for a batch instead.
    const bool datas = item
                       && (item->RBDataProducao->isChecked() || item->RbDataValidade->isChecked());
    pnlData->setVisible(datas);
    pnlNumeroLote->setVisible(!datas);
    erp::db::Query &q = *MainTable;
    const auto texto = [&q](const char *nome) {
        erp::db::Field *f = q.findField(QString::fromUtf8(nome));
        return f && !f->isNull() ? f->displayText() : QString();
    };
    // A missing or null column gives an invalid date, which PoeData shows as an empty box.
    const auto data = [&q](const char *nome) {
        erp::db::Field *f = q.findField(QString::fromUtf8(nome));
        return f && !f->isNull() ? f->value().toDateTime().date() : QDate();
    };
    // A new date criterion starts as today to today; otherwise the boxes show what the row holds.
    if (q.state() == DataSetState::Insert && datas) {
        PoeData(AdrockDBDateTimeEdit1, QDate::currentDate());
        PoeData(AdrockDBDateTimeEdit2, QDate::currentDate());
    } else {
        PoeData(AdrockDBDateTimeEdit1, data("DATA_INICIAL"));
        PoeData(AdrockDBDateTimeEdit2, data("DATA_FINAL"));
    }
    // Without the flag, each setText that changes a box would run poeCampos, which writes both
    // fields. With batch L7 and quantity 5 in the row and both boxes empty, filling the batch box
    // would store a null quantity before the 5 had been read.
    m_mostrando = true;
    DBEdit1->setText(texto("NUMERO_LOTE"));
    DBEdit4->setText(texto("QUANTIDADE"));
    m_mostrando = false;
}

void TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao::ValidaCampos()
{
    // isVisibleTo(this) tells which panel FormShow chose, even while the form itself is not on
    // screen.
    if (pnlData->isVisibleTo(this)) {
        if (!DataInicial().isValid()) {
            informa(QStringLiteral("Data Inicial Deve Ser Preenchida."));
            setActiveControl(AdrockDBDateTimeEdit1);
            erp::abort();
        }
        if (!DataFinal().isValid()) {
            informa(QStringLiteral("Data Final Deve Ser Preenchida."));
            setActiveControl(AdrockDBDateTimeEdit2);
            erp::abort();
        }
        // Equal dates pass: 10/03 to 10/03 is a one-day range, while 10/03 to 09/03 is refused.
        if (DataFinal() < DataInicial()) {
            informa(QStringLiteral("Data Inicial Deve Ser Menor Que a Data Final"));
            setActiveControl(AdrockDBDateTimeEdit1);
            erp::abort();
        }
    } else if (pnlNumeroLote->isVisibleTo(this) && DBEdit1->text().trimmed().isEmpty()) {
        informa(QStringLiteral("Número do Lote dev ser Preenchido."));
        setActiveControl(DBEdit1);
        erp::abort();
    }
}

void TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao::poeCampos()
{
    if (m_mostrando || !MainTable)
        return;
    erp::db::Query &q = *MainTable;
    // Fields are set only in Insert or Edit, so the first character typed on a row that is merely
    // being browsed moves it into Edit.
    if (q.state() != DataSetState::Insert && q.state() != DataSetState::Edit)
        q.edit();
    const QString lote = DBEdit1->text().trimmed();
    q.fieldByName(QStringLiteral("NUMERO_LOTE")).setValue(lote.isEmpty() ? Value() : Value(lote));
    double quantidade = 0;
    q.fieldByName(QStringLiteral("QUANTIDADE"))
        .setValue(erp::parseFloat(DBEdit4->text(), quantidade) ? Value(quantidade) : Value());
}

void TF_DigitacaoPedidoDetalheProdutoCriterioExpedicao::B_GravaClick()
{
    // Validation comes first so that its abort skips both the write and the base form's save.
    ValidaCampos();
    poeCampos();
    TF_DetailGrid5::B_GravaClick();
}
