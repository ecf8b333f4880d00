/*
 * Takes part of an order item's quantity out of the order, working on the current row of the order
 * window's item query. Showing the window sets that query's quantity masks by unit of measure and
 * copies the row into labels. The cut command checks the typed quantity and justification, then
 * hands both to Corta, which runs two updates inside EscreveNoPedido: the first takes the quantity
 * if enough is left to cut, the second records the cut in replication mode. The order window has
 * to exist before this one is shown, because Item() throws without it.
 */
#include "orders/U_DigitacaoPedidoCorteProduto.h"

#include "core/Error.h"
#include "db/Database.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/NumEdit.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/TravaPedido.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"
#include "ui/Dialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

#include <cmath>
#include <stdexcept>

using erp::Value;
using erp::db::Query;
using erp::forms::MenuItem;
using erp::forms::SpeedButton;
using erp::ui::Icon;
using erp::ui::Result;

TF_DigitacaoPedidoCorteProduto *F_DigitacaoPedidoCorteProduto = nullptr;

namespace {

// Counted as QString::size() counts, in UTF-16 units.
constexpr int TamanhoJustificativa = 100;

// Quantities are stored with 3 decimals: compared there, a cut of exactly what is left passes.
qint64 milesimos(double quantidade)
{
    // Rounding absorbs binary noise: 0.3 - 0.1 gives 0.19999999999999998, which becomes 200, the
    // same as a typed 0.2.
    return std::llround(quantidade * 1000);
}

QLabel *texto(QWidget *pai, QGridLayout *grade, int linha, int coluna, const QString &nome)
{
    auto *l = new QLabel(pai);
    l->setObjectName(nome);
    grade->addWidget(l, linha, coluna);
    return l;
}

} // namespace

TF_DigitacaoPedidoCorteProduto::TF_DigitacaoPedidoCorteProduto(QObject *owner)
    : TF_Single_Form5(owner)
{
    setName(QStringLiteral("F_DigitacaoPedidoCorteProduto"));
    setCaption(QStringLiteral("Cortar Produto do Pedido"));
    F_DigitacaoPedidoCorteProduto = this;

    btnCortarProduto = new SpeedButton(ToolBar1,
                                       QStringLiteral("btnCortarProduto"),
                                       QStringLiteral("&Cortar Produto"),
                                       QStringLiteral("Cortar Produto"));
    erp::forms::MoveParaFimDaBarra(B_Sair);
    CortarProduto1 = new MenuItem(PopupMenu3,
                                  QStringLiteral("CortarProduto1"),
                                  QStringLiteral("Cortar Produto"));
    btnCortarProduto->OnClick = [this] { btnCortarProdutoClick(); };
    // Goes through the button, so the menu and the toolbar share one handler.
    CortarProduto1->OnClick = [this] { btnCortarProduto->Click(); };

    auto *painel = new QWidget(this);
    painel->setObjectName(QStringLiteral("pnlItem"));
    auto *grade = new QGridLayout(painel);
    const char *titulos[] = {"Produto",
                             "Quantidade",
                             "Valor Unitário",
                             "Quantidade Original",
                             "Quantidade Já Cortada",
                             "Quantidade à Cortar",
                             "Justificativa"};
    for (int i = 0; i < 7; ++i)
        grade->addWidget(new QLabel(QString::fromUtf8(titulos[i]), painel), i, 0);
    dbtCodigoProduto = texto(painel, grade, 0, 1, QStringLiteral("dbtCodigoProduto"));
    dbtNome = texto(painel, grade, 0, 2, QStringLiteral("dbtNome"));
    dbtQuantidade = texto(painel, grade, 1, 1, QStringLiteral("dbtQuantidade"));
    dbtValorUnitario = texto(painel, grade, 2, 1, QStringLiteral("dbtValorUnitario"));
    dbtQuantidadeOriginal = texto(painel, grade, 3, 1, QStringLiteral("dbtQuantidadeOriginal"));
    dbtQuantidadeCortada = texto(painel, grade, 4, 1, QStringLiteral("dbtQuantidadeCortada"));
    // Rows 1, 3 and 4 are the quantity rows. The name is built before the append, so the labels
    // are numbered from dbtUnidade1 to dbtUnidade3.
    for (int linha : {1, 3, 4})
        dbtUnidades.append(texto(painel,
                                 grade,
                                 linha,
                                 2,
                                 QStringLiteral("dbtUnidade%1").arg(dbtUnidades.size() + 1)));
    nedtQtdeCortar = new TNumEdit(painel);
    nedtQtdeCortar->setObjectName(QStringLiteral("nedtQtdeCortar"));
    nedtQtdeCortar->setShowSeparator(true);
    grade->addWidget(nedtQtdeCortar, 5, 1);
    mmJustificativa = new QPlainTextEdit(painel);
    mmJustificativa->setObjectName(QStringLiteral("mmJustificativa"));
    mmJustificativa->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(mmJustificativa, &QPlainTextEdit::textChanged, this, [this] {
        const QString texto = mmJustificativa->toPlainText();
        // setPlainText raises textChanged again, but the shortened text fails this test, so the
        // nesting ends there. It also sends the cursor to the start, hence the move to the end: a
        // paste of 120 characters leaves the first 100 with the cursor after them.
        if (texto.size() > TamanhoJustificativa) {
            mmJustificativa->setPlainText(texto.left(TamanhoJustificativa));
            mmJustificativa->moveCursor(QTextCursor::End);
        }
    });
    grade->addWidget(mmJustificativa, 6, 1, 1, 2);
    Cliente->addWidget(painel, 1);

    onShow = [this] { FormShow(); };
    // The handler set by the base is kept and runs first. It receives the key by reference, so
    // FormKeyUp sees the key as the base left it.
    auto teclaBase = onKeyDown;
    onKeyDown = [this, teclaBase](int &key, Qt::KeyboardModifiers modifiers) {
        if (teclaBase)
            teclaBase(key, modifiers);
        FormKeyUp(key);
    };
}

TF_DigitacaoPedidoCorteProduto::~TF_DigitacaoPedidoCorteProduto()
{
    // Another instance may have taken over the global; it is cleared only while it still points
    // here.
    if (F_DigitacaoPedidoCorteProduto == this)
        F_DigitacaoPedidoCorteProduto = nullptr;
}

Query &TF_DigitacaoPedidoCorteProduto::Item() const
{
    if (!F_DigitacaoPedidoDetalhe)
        throw std::logic_error("the cut window needs the order window");
    return *F_DigitacaoPedidoDetalhe->Q_Item_Pedido;
}

void TF_DigitacaoPedidoCorteProduto::FormShow()
{
    TF_Single_Form5::FormShow();
    Query &item = Item();
    // The list reads the stored 'U' as "UN"; an item just saved may still hold the stored code.
    const QString tipo = item.fieldByName(QStringLiteral("TIPO_UNIDADE_MEDIDA")).asString();
    // Whatever is not a plain unit counts as weight, an empty type included, and gets three
    // decimals.
    const bool peso = tipo != QStringLiteral("UN") && tipo != QStringLiteral("U");
    const QString mascara = peso ? QStringLiteral("###,##0.000") : QStringLiteral("###,##0");
    for (const char *nome : {"QUANTIDADE", "QUANTIDADE_ORIGINAL", "QUANTIDADE_CORTE"})
        item.fieldByName(QString::fromUtf8(nome)).setDisplayFormat(mascara);
    // The masks above must be in place before MostraItem, which reads each field through
    // displayText().
    nedtQtdeCortar->setDecimals(peso ? 3 : 0);
    nedtQtdeCortar->clear();
    MostraItem();
}

void TF_DigitacaoPedidoCorteProduto::MostraItem()
{
    Query &item = Item();
    const auto mostra = [&item](QLabel *l, const char *campo) {
        l->setText(item.fieldByName(QString::fromUtf8(campo)).displayText());
    };
    mostra(dbtCodigoProduto, "CODIGO_PRODUTO");
    mostra(dbtNome, "NOME");
    mostra(dbtQuantidade, "QUANTIDADE");
    mostra(dbtValorUnitario, "VALOR_UNITARIO");
    mostra(dbtQuantidadeOriginal, "QUANTIDADE_ORIGINAL");
    mostra(dbtQuantidadeCortada, "QUANTIDADE_CORTE");
    for (QLabel *unidade : dbtUnidades)
        mostra(unidade, "DESC_UNIDADE");
}

void TF_DigitacaoPedidoCorteProduto::btnCortarProdutoClick()
{
    if (!btnCortarProduto->isEnabled())
        return;
    const double quantidade = nedtQtdeCortar->Value();
    // Anything that rounds to zero thousandths is refused too: 0.0004 gives 0.
    if (milesimos(quantidade) <= 0) {
        erp::ui::messageDlg(QStringLiteral("A quantidade à cortar deve ser maior que zero!"),
                            Icon::Information,
                            {Result::Ok});
        return;
    }
    const QString justificativa = mmJustificativa->toPlainText();
    if (justificativa.trimmed().isEmpty()) {
        erp::ui::messageDlg(QStringLiteral("A Justificativa deve ser preenchida!"),
                            Icon::Information,
                            {Result::Ok});
        setActiveControl(mmJustificativa);
        return;
    }
    Query &item = Item();
    // What can still be cut comes from the original quantity, not from the current one: original
    // 10 with 4 already cut leaves 6.
    const double restante = item.fieldByName(QStringLiteral("QUANTIDADE_ORIGINAL")).asFloat()
                            - item.fieldByName(QStringLiteral("QUANTIDADE_CORTE")).asFloat();
    const QString alemDoOriginal = QStringLiteral(
        "Operação não permitida! A Quantidade de Corte não pode ser maior que a Quantidade "
        "Original do item do pedido!");
    // Corta runs only when the row as read allows the quantity; it repeats the test on the stored
    // row, and both refusals show the same message.
    if (milesimos(quantidade) > milesimos(restante)
        || !Corta(item.fieldByName(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).value(),
                  quantidade,
                  justificativa)) {
        erp::ui::messageDlg(alemDoOriginal, Icon::Warning, {Result::Ok});
        return;
    }
    // Reached only after a successful cut; a refusal leaves the window open with what was typed.
    close();
}

bool TF_DigitacaoPedidoCorteProduto::Corta(const Value &chave,
                                           double quantidade,
                                           const QString &justificativa)
{
    erp::db::Database &db = DataBase();
    // Tells the abort raised below for lack of quantity from an abort raised by anything else.
    bool cabe = true;
    try {
        const erp::db::Result item
            = db.exec(QStringLiteral("SELECT SEQUENCIAL_PEDIDO FROM NUVRA_VEN.ITEM_PEDIDO "
                                     "WHERE SEQUENCIAL_ITEM_PEDIDO = $1"),
                      {chave});
        // An item that is gone is an error with its own message, not a false result.
        if (item.rowCount() != 1)
            throw erp::Error(QString::fromUtf8(TextoPedidoAlterado));
        // The WHERE clause repeats the limit inside the update: original 10, cut 4 and a request
        // of 7 fail 7 <= 6, so no row changes. GREATEST keeps the quantity from going negative
        // when the item holds less than the cut: 5 held and 8 cut stores 0.
        EscreveNoPedido(item.value(0, 0), {}, [&] {
            // The item as stored decides: another session may have cut it since it was read.
            const qint64 cortado = db.exec(QStringLiteral(
                                               "UPDATE /*PRG #8960*/ NUVRA_VEN.ITEM_PEDIDO\n"
                                               "   SET QUANTIDADE = GREATEST(QUANTIDADE - $2, 0)\n"
                                               " WHERE SEQUENCIAL_ITEM_PEDIDO = $1\n"
                                               "   AND $2 <= COALESCE(QUANTIDADE_ORIGINAL, 0)\n"
                                               "             - COALESCE(QUANTIDADE_CORTE, 0)"),
                                           {chave, Value(quantidade)})
                                       .affectedRows();
            if (cortado != 1) {
                cabe = false;
                erp::abort();
            }
            // Has to follow the first update: EXPEDIDO is set from QUANTIDADE as that update left
            // it, 1 when nothing remains.
            EmModoReplicacao(db, [&] {
                // What was reclaimed of earlier cuts stays reclaimed: it is no longer pending.
                db.exec(QStringLiteral(
                            "UPDATE /*PRG #8960*/ NUVRA_VEN.ITEM_PEDIDO\n"
                            "   SET QUANTIDADE_RESGATADA = COALESCE(QUANTIDADE_RESGATADA, 0),\n"
                            "       DATA_CORTE = LOCALTIMESTAMP(0), USUARIO_CORTE = SESSION_USER,\n"
                            "       QUANTIDADE_CORTE = COALESCE(QUANTIDADE_CORTE, 0) + $2,\n"
                            "       JUSTIFICATIVA_CORTE = $3,\n"
                            "       EXPEDIDO = CASE WHEN QUANTIDADE = 0 THEN 1 ELSE 0 END\n"
                            " WHERE SEQUENCIAL_ITEM_PEDIDO = $1"),
                        {chave, Value(quantidade), Value(justificativa)});
            });
        });
    } catch (const erp::Abort &) {
        // The abort came from elsewhere, so the caller must see it.
        if (cabe)
            throw;
        return false;
    }
    return true;
}

void EmModoReplicacao(erp::db::Database &db, const std::function<void()> &escritas)
{
    db.exec(QStringLiteral("SELECT NUVRA.PKG_RPL__ENABLE_REPLICATION_MODE()"));
    try {
        escritas();
    } catch (...) {
        db.exec(QStringLiteral("SELECT NUVRA.PKG_RPL__DISABLE_REPLICATION_MODE()"));
        throw;
    }
    // Stands outside the try, so a failure here is raised as it is, without a second call to
    // switch the mode off.
    db.exec(QStringLiteral("SELECT NUVRA.PKG_RPL__DISABLE_REPLICATION_MODE()"));
}

void TF_DigitacaoPedidoCorteProduto::FormKeyUp(int Key)
{
    // While the quantity or the justification is missing, these keys trigger no cut, so they can
    // still be used to move between the fields.
    if ((Key == Qt::Key_Return || Key == Qt::Key_Enter || Key == Qt::Key_Tab)
        && nedtQtdeCortar->Value() > 0 && !mmJustificativa->toPlainText().trimmed().isEmpty())
        btnCortarProduto->Click();
}
