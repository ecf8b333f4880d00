/*
 * Runs a modal search dialog over a query and hands back one field of the chosen record. Open
 * shows the form, and FormShow then resets the search word and opens the query. The search button
 * binds the WordSearch parameter again and reopens it, while a click on a column title rewrites
 * the SQL with a different order. They share one Query, whose current record Open copies into
 * Results when the dialog ends with Ok.
 */
#include "U_PesquisaGlobal.h"

#include "core/Error.h"
#include "ui/Dialogs.h"
#include "ui/Handlers.h"

#include <QAction>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

TF_PesquisaGlobal *F_PesquisaGlobal = nullptr;

TF_PesquisaGlobal::TF_PesquisaGlobal(QObject *owner)
    : TPesquisaGlobalBase(owner)
{
    setName(QStringLiteral("F_PesquisaGlobal"));

    Panel1 = Componente<QFrame>(this, QStringLiteral("Panel1"));
    auto *painel = new QHBoxLayout(Panel1);
    Word_Search = Componente<QLineEdit>(Panel1, QStringLiteral("Word_Search"));
    RadioGroup1 = new QGroupBox(QStringLiteral("Modo de Pesquisa:"), Panel1);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto *modos = new QHBoxLayout(RadioGroup1);
    RadioConteudo = Componente<QRadioButton>(RadioGroup1,
                                             QStringLiteral("RadioConteudo"),
                                             QStringLiteral("Conteúdo"));
    RadioConteudo->setChecked(true);
    RadioIniciadoPor = Componente<QRadioButton>(RadioGroup1,
                                                QStringLiteral("RadioIniciadoPor"),
                                                QStringLiteral("Iniciado por"));
    RadioFinalizadoPor = Componente<QRadioButton>(RadioGroup1,
                                                  QStringLiteral("RadioFinalizadoPor"),
                                                  QStringLiteral("Finalizado por"));
    modos->addWidget(RadioConteudo);
    modos->addWidget(RadioIniciadoPor);
    modos->addWidget(RadioFinalizadoPor);
    B_Pesquisar = Componente<QToolButton>(Panel1,
                                          QStringLiteral("B_Pesquisar"),
                                          QStringLiteral("&Pesquisar"));
    // A click does not take the keyboard focus, so the user can go on typing in the word field.
    B_Pesquisar->setFocusPolicy(Qt::NoFocus);
    painel->addWidget(Word_Search, 1);
    painel->addWidget(RadioGroup1);
    painel->addWidget(B_Pesquisar);
    m_layout->insertWidget(1, Panel1);
    m_edicaoPesquisa = Word_Search;

    // Holds the same handler as the button, so both paths bind the word before reopening the
    // query.
    m_localizar = [this] { B_PesquisarClick(); };
    erp::ui::bind(B_Pesquisar, &QToolButton::clicked, this, &TF_PesquisaGlobal::B_PesquisarClick);
    erp::ui::bind(DBGrid1,
                  &erp::ui::Grid::titleClicked,
                  this,
                  &TF_PesquisaGlobal::DBGrid1TitleClick);
    onShow = [this] { FormShow(); };
}

erp::Value TF_PesquisaGlobal::Open()
{
    GaranteDatabase();
    // The query is tested only after Ok. A cancelled dialog or an empty result returns a default
    // Value and leaves Results as it was.
    if (showModal() != erp::ui::Result::Ok || !Query->isActive() || Query->isEmpty())
        return erp::Value();
    Results.clear();
    for (int i = 0; i < Query->fieldCount(); ++i)
        Results.append(Query->field(i).value());
    return GetResults(ResultField);
}

// The index counts from 1: with five fields, 1 reads Results.at(0), 5 reads Results.at(4), and 0
// or 6 gives a default Value.
erp::Value TF_PesquisaGlobal::GetResults(int index) const
{
    if (index < 1 || index > Results.size())
        return erp::Value();
    return Results.at(index - 1);
}

// Builds the pattern from the trimmed, upper-cased word and the chosen mode: "ana" becomes ANA%,
// %ANA or %ANA%, and an empty word leaves only the percent signs. It just sets the parameter, so
// callers close and open the query afterwards.
void TF_PesquisaGlobal::VinculaPesquisa()
{
    const QString texto = Word_Search->text().trimmed().toUpper();
    QString padrao;
    if (RadioIniciadoPor->isChecked())
        padrao = texto + QLatin1Char('%');
    else if (RadioFinalizadoPor->isChecked())
        padrao = QLatin1Char('%') + texto;
    else
        padrao = QLatin1Char('%') + texto + QLatin1Char('%');
    Query->setParam(QStringLiteral("WordSearch"), erp::Value(padrao));
}

void TF_PesquisaGlobal::FormShow()
{
    GaranteDatabase();
    Localizar1->setEnabled(WordSearch);
    Word_Search->clear();
    Panel1->setVisible(WordSearch);
    // The word was cleared above, so the first pattern comes from empty text, and it is bound
    // before the query opens below. Without WordSearch the parameter is not touched.
    if (WordSearch) {
        setActiveControl(Word_Search);
        VinculaPesquisa();
    } else {
        setActiveControl(DBGrid1);
    }
    Query->close();
    Query->open();
}

void TF_PesquisaGlobal::B_PesquisarClick()
{
    TCursorEspera espera;
    VinculaPesquisa();
    Query->close();
    Query->open();
}

void TF_PesquisaGlobal::DBGrid1TitleClick(erp::ui::GridColumn *column)
{
    if (column == nullptr)
        return;
    TCursorEspera espera;
    const QStringList anterior = Query->sql();
    const QString texto = Query->sqlText();

    const int posWhere = texto.indexOf(QLatin1String("where"), 0, Qt::CaseInsensitive);
    const int posOrder = texto.indexOf(QLatin1String("order by"), 0, Qt::CaseInsensitive);
    // The head ends at the where, else at the order by, else at the end of the text.
    const int fimCabeca = posWhere >= 0 ? posWhere : (posOrder >= 0 ? posOrder : texto.size());
    const QString cabeca = texto.left(fimCabeca);
    QString condicao;
    if (posWhere >= 0) {
        const int fim = posOrder > posWhere ? posOrder : texto.size();
        // Skips the 5 letters of the keyword and stops at the order by: "where A = 1 order by B"
        // leaves "A = 1".
        condicao = texto.mid(posWhere + 5, fim - posWhere - 5).trimmed();
    }
    const QString ordem = posOrder >= 0 ? texto.mid(posOrder + 8).trimmed() : QString();

    const QString nome = Query->fieldByName(column->fieldName()).columnName();
    const QString coluna = PesquisaSql::Aspas(nome);
    QString novo = cabeca;
    if (posWhere >= 0)
        novo += QStringLiteral(" where ") + condicao;
    if (ordem != coluna && ordem != nome) {
        // An order that starts with the quoted column and ASC turns to DESC; any other order
        // reaching this test, such as DESC on the same column, turns to ASC. The test relies on
        // the exact text written below.
        if (ordem.startsWith(coluna + QStringLiteral(" ASC")))
            novo += QStringLiteral(" order by ") + coluna
                    + QStringLiteral(" DESC /* ORDER DESC */");
        else
            novo += QStringLiteral(" order by ") + coluna + QStringLiteral(" ASC /* ORDER ASC */");
    }

    try {
        Query->close();
        Query->setSqlText(novo);
        Query->open();
    } catch (const erp::Abort &) {
        // An abort passes on unchanged, with no message.
        throw;
    } catch (const std::exception &) {
        // Other failures are reported, then the saved SQL lines are put back and reopened so the
        // grid has its earlier query again before erp::abort() is called.
        erp::ui::messageDlg(QStringLiteral("Erro no filtro!"),
                            erp::ui::Icon::Error,
                            {erp::ui::Result::Ok});
        Query->close();
        Query->setSql(anterior);
        Query->open();
        erp::abort();
    }
}
