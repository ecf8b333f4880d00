/*
 * Builds a search dialog around one query and rewrites that query's text for each search.
 * AbreSelecao stores the product and runs the first search; the button and Enter run later ones,
 * each starting again from SQL_Original so that conditions do not pile up. Check marks are posted
 * to SELECIONADO in the query's rows, where MarcaTodos sets or clears them in bulk. Derived
 * dialogs read the marks back through marcados, as row numbers of the query that is open at that
 * moment.
 */
#include "orders/U_DigitacaoPedidoDetalheReserva.h"

#include "db/Query.h"
#include "forms/BaseForms.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "ui/Grid.h"
#include "ui/Handlers.h"
#include "ui/Scale.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

using erp::Value;
using erp::db::Query;

TF_DigitacaoPedidoDetalheReserva::TF_DigitacaoPedidoDetalheReserva(
    QObject *owner,
    const QString &nome,
    const QString &titulo,
    const QString &textoPesquisa,
    const QString &sql,
    const QString &campoPesquisa,
    const QString &chave,
    const QString &ordem,
    std::initializer_list<Coluna> colunas)
    : TF_DetailGrid5(owner)
    , m_campoPesquisa(campoPesquisa)
    , m_chave(chave)
    , m_ordem(ordem)
{
    setName(nome);
    setCaption(titulo);
    B_Novo->setVisible(false);
    B_Grava->setText(QStringLiteral("&Reservar"));
    Q_Selecao = new Query(&DataBase(), this);
    Q_Selecao->setObjectName(QStringLiteral("Q_Selecao"));
    Q_Selecao->setCachedUpdates(true);
    Q_Selecao->setSqlText(sql);

    auto *busca = new QFrame(this);
    busca->setObjectName(QStringLiteral("pnlPesquisa"));
    new QHBoxLayout(busca);
    Cliente->addWidget(busca);
    B_Pesquisa = new QToolButton(busca);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setText(textoPesquisa);
    busca->layout()->addWidget(B_Pesquisa);
    Word_Search = new QLineEdit(busca);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    busca->layout()->addWidget(Word_Search);

    DBGrid1 = new erp::ui::Grid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    Cliente->addWidget(DBGrid1);
    DBGrid1->addColumn(QStringLiteral("SELECIONADO"), QString())->setCheckBox(Value(1), Value(0));
    for (const Coluna &c : colunas)
        DBGrid1->addColumn(QString::fromUtf8(c.campo), QString::fromUtf8(c.titulo));
    DBGrid1->setImmediatePost(true);
    DBGrid1->setDataSet(Q_Selecao);
    // as wide as its columns, with room for the row marks and the scroll bar
    int largura = 60;
    for (const erp::ui::GridColumn *coluna : DBGrid1->columns())
        largura += coluna->width();
    // With columns adding up to 500, largura is 560 and the dialog opens that wide; the scaled 360
    // takes over for a narrower set.
    resize(std::max(largura, erp::ui::scaledWidth(360, this)), erp::ui::scaledHeight(360, this));

    auto *marcas = new QFrame(this);
    new QHBoxLayout(marcas);
    Cliente->addWidget(marcas);
    b_DesmarcarTodos = new QToolButton(marcas);
    b_DesmarcarTodos->setObjectName(QStringLiteral("b_DesmarcarTodos"));
    b_DesmarcarTodos->setToolTip(QStringLiteral("Desmarcar Todos"));
    b_DesmarcarTodos->setText(QStringLiteral("Desmarcar Todos"));
    marcas->layout()->addWidget(b_DesmarcarTodos);
    b_SelecionarTodos = new QToolButton(marcas);
    b_SelecionarTodos->setObjectName(QStringLiteral("b_SelecionarTodos"));
    b_SelecionarTodos->setToolTip(QStringLiteral("Selecionar Todos"));
    b_SelecionarTodos->setText(QStringLiteral("Selecionar Todos"));
    marcas->layout()->addWidget(b_SelecionarTodos);

    // Taken before the first search, because B_PesquisaClick replaces the query's text. WHERE and
    // ORDER BY are appended to it, so the text a derived dialog passes must still accept both at
    // its end.
    SQL_Original = Q_Selecao->sqlText();
    erp::ui::bind(B_Pesquisa, &QToolButton::clicked, this, [this] { B_PesquisaClick(); });
    erp::ui::bind(b_SelecionarTodos, &QToolButton::clicked, this, [this] {
        b_SelecionarTodosClick();
    });
    erp::ui::bind(b_DesmarcarTodos, &QToolButton::clicked, this, [this] {
        b_DesmarcarTodosClick();
    });
    Word_Search->installEventFilter(this);
    onKeyPress = [this](QChar &k) { FormKeyPress(k); };
}

void TF_DigitacaoPedidoDetalheReserva::AbreSelecao(const Value &SequencialProduto)
{
    m_produto = SequencialProduto;
    B_PesquisaClick();
}

void TF_DigitacaoPedidoDetalheReserva::B_PesquisaClick()
{
    Q_Selecao->close();
    // Typing 12 in the box dialog matches 12, 312 and 4120, since the text is wrapped in % on both
    // sides. Spaces alone count as empty and list the whole stock.
    const QString busca = Word_Search->text().trimmed();
    QString texto = SQL_Original;
    // The search text travels bound: whatever is typed stays a value.
    if (!busca.isEmpty())
        texto += QStringLiteral("\n WHERE CAST(%1 AS varchar) LIKE :PESQUISA").arg(m_campoPesquisa);
    texto += QStringLiteral("\n ORDER BY ") + m_ordem;
    // The text goes in before the values: PESQUISA exists only in a text that carries the
    // condition, so it is bound under the same test that added it.
    Q_Selecao->setSqlText(texto);
    if (!busca.isEmpty())
        Q_Selecao->setParam(QStringLiteral("PESQUISA"),
                            Value(QLatin1Char('%') + busca + QLatin1Char('%')));
    Q_Selecao->setParam(QStringLiteral("SEQUENCIAL_PRODUTO"), m_produto);
    Q_Selecao->open();
}

// Works in two passes: the keys of the shown rows are collected first, then each row is located by
// key and posted. Rows the grid does not show keep the mark they have.
void TF_DigitacaoPedidoDetalheReserva::MarcaTodos(int Valor)
{
    if (!Q_Selecao->isActive())
        return;
    QList<Value> chaves;
    for (int r : DBGrid1->shownRecords()) {
        Q_Selecao->setRecNo(r);
        chaves << Q_Selecao->fieldByName(m_chave).value();
    }
    Q_Selecao->first();
    for (const Value &chave : chaves) {
        // A key that is no longer found is passed over, and the remaining rows are still marked.
        if (!Q_Selecao->locate(m_chave, {chave}))
            continue;
        Q_Selecao->edit();
        Q_Selecao->fieldByName(QStringLiteral("SELECIONADO")).setValue(Value(Valor));
        Q_Selecao->post();
    }
}

// Reads the rows through valueAt, so the cursor stays where it is. The numbers hold only until the
// query is opened again.
QList<int> TF_DigitacaoPedidoDetalheReserva::marcados() const
{
    QList<int> linhas;
    const int coluna = Q_Selecao->fieldByName(QStringLiteral("SELECIONADO")).index();
    for (int r = 0; r < Q_Selecao->recordCount(); ++r)
        if (Q_Selecao->valueAt(r, coluna).toDouble() == 1)
            linhas << r;
    return linhas;
}

// Enter in the search box runs the search and is consumed by returning true, so it does not reach
// the box or the base dialog. Both the main and the keypad key count.
bool TF_DigitacaoPedidoDetalheReserva::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Word_Search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            erp::ui::guard([this] { B_PesquisaClick(); });
            return true;
        }
    }
    return TF_DetailGrid5::eventFilter(watched, event);
}
