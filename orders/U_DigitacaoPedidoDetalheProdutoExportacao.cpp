/*
 * Edits one export row of an order item: the R.E. number, the key of an entry note and the
 * exported quantity. Typing goes into the row at once through poeCampos. The note key can be typed
 * or picked from a search opened by the button or F3, and both ways end in DBEditnotaExit, which
 * looks the note up and copies its details into the row. mostraNota then shows those details in
 * the labels. FormShow has to run before the lookup methods, since it loads the boxes from the row
 * under m_mostrando.
 */
#include "orders/U_DigitacaoPedidoDetalheProdutoExportacao.h"

#include "core/Error.h"
#include "core/Format.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/U_PesquisaGlobal5.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/ItemPedidoSql.h"
#include "orders/U_DigitacaoPedidoDetalheProduto.h"
#include "ui/Dialogs.h"
#include "ui/Handlers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using erp::Value;
using erp::db::DataSetState;
using erp::db::Query;

// Points to the window shown last, or null once that window is destroyed.
TF_DigitacaoPedidoDetalheProdutoExportacao *F_DigitacaoPedidoDetalheProdutoExportacao = nullptr;

namespace {

// Returns the row's panel with its label already in a horizontal layout, so controls added through
// em appear to the right of it.
QWidget *linha(TF_DetailGrid5 *f, const QString &rotulo)
{
    auto *p = new QFrame(f);
    new QHBoxLayout(p);
    p->layout()->addWidget(new QLabel(rotulo, p));
    f->Cliente->addWidget(p);
    return p;
}

// pai needs a layout, as the panels from linha have; the widget is added to it without a check.
template<class T>
T *em(QWidget *pai, const QString &nome)
{
    auto *w = new T(pai);
    w->setObjectName(nome);
    pai->layout()->addWidget(w);
    return w;
}

} // namespace

TF_DigitacaoPedidoDetalheProdutoExportacao::TF_DigitacaoPedidoDetalheProdutoExportacao(QObject *owner)
    : TF_DetailGrid5(owner)
{
    setName(QStringLiteral("F_DigitacaoPedidoDetalheProdutoExportacao"));
    setCaption(QStringLiteral("Detalhe Itens Exportação"));
    DBEditRE = em<QLineEdit>(linha(this, QStringLiteral("Número R.E.")), QStringLiteral("DBEditRE"));
    QWidget *nota = linha(this, QStringLiteral("Chave Nota de Entrada"));
    DBEditnota = em<QLineEdit>(nota, QStringLiteral("DBEditnota"));
    btnNE = em<QToolButton>(nota, QStringLiteral("btnNE"));
    btnNE->setText(QStringLiteral("..."));
    lblNotaEntrada = em<QLabel>(linha(this, QStringLiteral("Nota de Entrada")),
                                QStringLiteral("lblNotaEntrada"));
    lblSerie = em<QLabel>(linha(this, QStringLiteral("Série")), QStringLiteral("lblSerie"));
    lblDataEntrada = em<QLabel>(linha(this, QStringLiteral("Data de Entrada")),
                                QStringLiteral("lblDataEntrada"));
    lblFornecedor = em<QLabel>(linha(this, QStringLiteral("Fornecedor")),
                               QStringLiteral("lblFornecedor"));
    DBEditqtd = em<QLineEdit>(linha(this, QStringLiteral("Quantidade Exportada")),
                              QStringLiteral("DBEditqtd"));

    // The row follows what is typed, so every way of saving stores it.
    for (QLineEdit *e : {DBEditRE, DBEditnota, DBEditqtd})
        connect(e, &QLineEdit::textChanged, this, [this] { poeCampos(); });
    // Typing only stores the key; the note is looked up when the box is left.
    setExitHandler(DBEditnota, [this] { DBEditnotaExit(); });
    erp::ui::bind(btnNE, &QToolButton::clicked, this, [this] { btnNEClick(); });
    // Needed for eventFilter to see the box's key presses and catch F3.
    DBEditnota->installEventFilter(this);
    onShow = [this] { FormShow(); };
    B_Grava->OnClick = [this] { B_GravaClick(); };
    runCreate();
}

TF_DigitacaoPedidoDetalheProdutoExportacao::~TF_DigitacaoPedidoDetalheProdutoExportacao()
{
    // A window shown later may own the pointer by now, and destroying this one must not clear it.
    if (F_DigitacaoPedidoDetalheProdutoExportacao == this)
        F_DigitacaoPedidoDetalheProdutoExportacao = nullptr;
}

void TF_DigitacaoPedidoDetalheProdutoExportacao::FormShow()
{
    TF_DetailGrid5::FormShow();
    F_DigitacaoPedidoDetalheProdutoExportacao = this;
    Query &q = *MainTable;
    const auto texto = [&q](const char *nome) {
        erp::db::Field *f = q.findField(QString::fromUtf8(nome));
        return f && !f->isNull() ? f->displayText() : QString();
    };
    // poeCampos writes all three fields whichever box changed. Unguarded, filling DBEditRE while
    // the other boxes were still empty would null the note key and the quantity in the row before
    // they were read.
    m_mostrando = true;
    DBEditRE->setText(texto("NUMERO_RE"));
    DBEditnota->setText(texto("SEQUENCIAL_NOTA_ENTRADA"));
    DBEditqtd->setText(texto("QUANTIDADE_EXPORTADA"));
    m_mostrando = false;
    mostraNota();
}

// Reads the row rather than the lookup query, so a stored row being opened and a note just found
// are shown the same way. Missing or null columns give empty labels.
void TF_DigitacaoPedidoDetalheProdutoExportacao::mostraNota()
{
    Query &q = *MainTable;
    const auto texto = [&q](const char *nome) {
        erp::db::Field *f = q.findField(QString::fromUtf8(nome));
        return f && !f->isNull() ? f->displayText() : QString();
    };
    lblNotaEntrada->setText(texto("NOTA_ENTRADA"));
    lblSerie->setText(texto("SERIE"));
    lblDataEntrada->setText(texto("DATA_ENTRADA"));
    lblFornecedor->setText(texto("FORNECEDOR"));
}

void TF_DigitacaoPedidoDetalheProdutoExportacao::poeCampos()
{
    if (m_mostrando || !MainTable)
        return;
    Query &q = *MainTable;
    // The row has to be in Insert or Edit before its fields are set; one that is only being
    // browsed is moved into Edit here.
    if (q.state() != DataSetState::Insert && q.state() != DataSetState::Edit)
        q.edit();
    const QString re = DBEditRE->text().trimmed();
    q.fieldByName(QStringLiteral("NUMERO_RE")).setValue(re.isEmpty() ? Value() : Value(re));
    double numero = 0;
    // A typed 12 is stored as the number 12; empty or unparseable text becomes null, which
    // DBEditnotaExit takes as no note chosen.
    q.fieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))
        .setValue(erp::parseFloat(DBEditnota->text(), numero) ? Value(numero) : Value());
    double quantidade = 0;
    q.fieldByName(QStringLiteral("QUANTIDADE_EXPORTADA"))
        .setValue(erp::parseFloat(DBEditqtd->text(), quantidade) ? Value(quantidade) : Value());
}

void TF_DigitacaoPedidoDetalheProdutoExportacao::B_GravaClick()
{
    // Brings the row in line with the boxes before the base form saves it.
    poeCampos();
    TF_DetailGrid5::B_GravaClick();
}

void TF_DigitacaoPedidoDetalheProdutoExportacao::btnNEClick()
{
    // Without an item window both search parameters are bound as null.
    const QString produto = F_DigitacaoPedidoDetalheProduto
                                ? F_DigitacaoPedidoDetalheProduto->Codigo_Produto->text().trimmed()
                                : QString();
    const Value item = F_DigitacaoPedidoDetalheProduto
                           ? F_DigitacaoPedidoDetalheProduto->ChaveItem()
                           : Value();
    setActiveControl(DBEditnota);
    // The item and the product travel as bound values: what is typed never becomes statement text.
    const Value nota = F_PesquisaGlobal5->Open(TextoNotasEntradaExportacao(),
                                               {{QStringLiteral("CODIGO_PRODUTO"),
                                                 produto.isEmpty() ? Value() : Value(produto)},
                                                {QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), item}},
                                               1,
                                               2,
                                               1,
                                               pgSingle);
    // A null result means nothing was picked, so the key already in the box stays.
    if (nota.isNull())
        return;
    DBEditnota->setText(nota.toString());
    // Setting the text does not count as leaving the box, so the lookup is run directly.
    DBEditnotaExit();
}

void TF_DigitacaoPedidoDetalheProdutoExportacao::DBEditnotaExit()
{
    // Has to come first: it puts the box's current key into the row, where it is read back below,
    // and leaves the row in Insert or Edit so that the note's details can be written.
    poeCampos();
    Query &q = *MainTable;
    const Value chave = q.fieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).value();
    if (chave.isNull())
        return;
    Query nota(&DataBase());
    nota.setSqlText(TextoNotaEntradaExportacao());
    nota.setParam(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), chave);
    nota.open();
    // The abort leaves before any detail is copied or any label changes.
    if (nota.isEmpty()) {
        erp::ui::messageDlg(QStringLiteral(
                                "Atenção, nota não encontrada no sistema ou já foi "
                                "exportado todo o saldo deste item! Por favor verifique!"),
                            erp::ui::Icon::Warning,
                            {erp::ui::Result::Ok});
        erp::abort();
    }
    // The details are copied under the same column names in the query and the row. A column the
    // row lacks is skipped, but the query must return all four.
    for (const char *campo : {"NOTA_ENTRADA", "DATA_ENTRADA", "SERIE", "FORNECEDOR"})
        if (erp::db::Field *f = q.findField(QString::fromUtf8(campo)))
            f->setValue(nota.fieldByName(QString::fromUtf8(campo)).value());
    mostraNota();
}

// Setting Key to 0 marks the key as handled. The click goes through the button's own handler, so
// F3 and the mouse take the same path.
void TF_DigitacaoPedidoDetalheProdutoExportacao::DBEditnotaKeyDown(int &Key)
{
    if (Key == Qt::Key_F3) {
        Key = 0;
        btnNE->click();
    }
}

bool TF_DigitacaoPedidoDetalheProdutoExportacao::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBEditnota && event->type() == QEvent::KeyPress) {
        // Works on a copy of the key code: F3 comes back as 0 and the event stops here, while
        // other keys keep their code and go on to the base form.
        int key = static_cast<QKeyEvent *>(event)->key();
        erp::ui::guard([&] { DBEditnotaKeyDown(key); });
        if (key == 0)
            return true;
    }
    return TF_DetailGrid5::eventFilter(watched, event);
}
