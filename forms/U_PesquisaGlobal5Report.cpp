/*
 * Runs a modal lookup over the statement in parametrosPesquisa and gives the chosen values as
 * text. Open drives a run: Executa opens the wrapped statement, ties its fields to grid columns
 * built once in the constructor and shows the dialog, whose FormShow makes the first search;
 * Resultado then copies the strings out before Open closes the dataset. Executa sets m_multipla
 * and m_ativo for the run, and the panels, the filter, the row colours and the way ResultField
 * counts depend on them. Check marks are values of the dataset's SEL field, so they last only
 * until the next search reopens it.
 */
#include "U_PesquisaGlobal5Report.h"

#include "ui/Dialogs.h"
#include "ui/Handlers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report = nullptr;

namespace {

// Marks are set and read through this name, while VinculaColunas binds the check box column to the
// first field by position. With multiple selection the statement must therefore have SEL as its
// first column.
const QString kSel = QStringLiteral("SEL");
// Limit of data fields the grid can show. With SEL as field 0, fields 1 to 9 get a column, and a
// field 10 would stay in the dataset without one.
constexpr int kColunasDados = 9;

} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QObject *owner)
    : TPesquisaGlobalBusca(owner,
                           PesquisaSql::OperadoresGlobal5,
                           QStringLiteral("&Localizar"),
                           erp::ui::Grid::Kind::TableView)
{
    setName(QStringLiteral("F_PesquisaGlobal5Report"));
    m_ocultaRowid = false;

    pnlAtivo = Componente<QFrame>(this, QStringLiteral("pnlAtivo"));
    auto *ativo = new QHBoxLayout(pnlAtivo);
    chkAtivo = Componente<QCheckBox>(pnlAtivo, QStringLiteral("chkAtivo"), QStringLiteral("Ativos"));
    chkAtivo->setChecked(true);
    chkInativo = Componente<QCheckBox>(pnlAtivo,
                                       QStringLiteral("chkInativo"),
                                       QStringLiteral("Inativos"));
    ativo->addWidget(chkAtivo);
    ativo->addWidget(chkInativo);
    ativo->addStretch(1);
    // Index 2 makes the panel the third item of the inherited layout, so the position depends on
    // what the base has already added there.
    m_layout->insertWidget(2, pnlAtivo);

    pnlMultiplasSelecao = Componente<QFrame>(this, QStringLiteral("pnlMultiplasSelecao"));
    auto *multipla = new QHBoxLayout(pnlMultiplasSelecao);
    btnSelecionarTodos = Componente<QToolButton>(pnlMultiplasSelecao,
                                                 QStringLiteral("btnSelecionarTodos"),
                                                 QStringLiteral("Selecionar Todos"));
    btnDesmarcarTodos = Componente<QToolButton>(pnlMultiplasSelecao,
                                                QStringLiteral("btnDesmarcarTodos"),
                                                QStringLiteral("Desmarcar Todos"));
    btnInverterSelecao = Componente<QToolButton>(pnlMultiplasSelecao,
                                                 QStringLiteral("btnInverterSelecao"),
                                                 QStringLiteral("Inverter Seleção"));
    multipla->addWidget(btnSelecionarTodos);
    multipla->addWidget(btnDesmarcarTodos);
    multipla->addWidget(btnInverterSelecao);
    multipla->addStretch(1);
    m_layout->addWidget(pnlMultiplasSelecao);

    // Marks stay in the dataset's cache: there is no update object to write them anywhere.
    Query->setCachedUpdates(true);
    // Added before the data columns, so the check boxes come first in the grid. The fields are
    // still unknown here; VinculaColunas gives each column its field once a statement is open.
    grdColunSelecionado = DBGrid1->addColumn(QString(),
                                             QString(),
                                             24,
                                             QStringLiteral("grdColunSelecionado"));
    grdColunSelecionado->setCheckBox(erp::Value(1), erp::Value(0));
    grdColunSelecionado->setEditing(erp::ui::ColumnEditing::Editable);
    for (int i = 1; i <= kColunasDados; ++i) {
        erp::ui::GridColumn *coluna = DBGrid1->addColumn(QString(),
                                                         QString(),
                                                         -1,
                                                         QStringLiteral("grdColuna%1").arg(i));
        coluna->setEditing(erp::ui::ColumnEditing::ReadOnly);
        // Stays hidden until a run has a field for it.
        coluna->setVisible(false);
        grdColunas.append(coluna);
    }
    grdAtivo = DBGrid1->addColumn(QString(), QString(), -1, QStringLiteral("grdAtivo"));
    grdAtivo->setVisible(false);
    DBGrid1->onCustomDrawCell =
        [this](int row, erp::ui::GridColumn *column, erp::ui::CellStyle &style) {
            DBGrid1CustomDrawCell(row, column, style);
        };

    // Points the inherited search callback at this class's method, so a search started through it
    // also applies the active/inactive filter.
    m_localizar = [this] { B_LocalizaClick(); };
    // Removes the double-click connections that already lead to this dialog. Without this, an
    // earlier handler would run besides the one bound next, which has to mark the row before the
    // dialog closes.
    QObject::disconnect(DBGrid1, &erp::ui::Grid::dblClick, this, nullptr);
    erp::ui::bind(DBGrid1,
                  &erp::ui::Grid::dblClick,
                  this,
                  &TF_PesquisaGlobal5Report::DBGrid1DblClick);
    // Bound to `clicked`, which Qt emits for the user's clicks but not for setChecked, so FormShow
    // can reset both boxes without starting a search for each.
    erp::ui::bind(chkAtivo, &QCheckBox::clicked, this, &TF_PesquisaGlobal5Report::B_LocalizaClick);
    erp::ui::bind(chkInativo, &QCheckBox::clicked, this, &TF_PesquisaGlobal5Report::B_LocalizaClick);
    erp::ui::bind(btnSelecionarTodos,
                  &QToolButton::clicked,
                  this,
                  &TF_PesquisaGlobal5Report::btnSelecionarTodosClick);
    erp::ui::bind(btnDesmarcarTodos,
                  &QToolButton::clicked,
                  this,
                  &TF_PesquisaGlobal5Report::btnDesmarcarTodosClick);
    erp::ui::bind(btnInverterSelecao,
                  &QToolButton::clicked,
                  this,
                  &TF_PesquisaGlobal5Report::btnInverterSelecaoClick);
    onShow = [this] { FormShow(); };

    LimpaParametros();
}

void TF_PesquisaGlobal5Report::LimpaParametros()
{
    parametrosPesquisa = TParametrosPesquisa();
}

std::optional<QStringList> TF_PesquisaGlobal5Report::Open()
{
    // The caller only learns "nothing chosen"; the reason still reaches the user.
    try {
        std::optional<QStringList> resultado = Executa();
        // Cleared only now because Resultado still reads ResultField from parametrosPesquisa. The
        // strings are already copied, so the dataset can close as well.
        LimpaParametros();
        Query->close();
        // An OK with no row marked gives an empty list, which differs from the nullopt of a
        // cancelled run.
        return resultado;
    } catch (...) {
        // The parameters are reset and the dataset closed before the error shows, so a failed run
        // leaves nothing for the next caller.
        LimpaParametros();
        Query->close();
        erp::ui::handleException(std::current_exception());
        return std::nullopt;
    }
}

std::optional<QStringList> TF_PesquisaGlobal5Report::Executa()
{
    const TParametrosPesquisa p = parametrosPesquisa;
    m_multipla = p.utilizaMultiplasSelecao;
    pnlMultiplasSelecao->setVisible(m_multipla);
    grdColunSelecionado->setVisible(m_multipla);

    QString nomeAtivo = p.nomeCampoAtivo;
    // Without a name from the caller, the word is searched for in the upper-cased statement, so a
    // column written `ativo` also turns the panel on.
    if (nomeAtivo.isEmpty() && p.Sql.toUpper().contains(QLatin1String("ATIVO")))
        nomeAtivo = QStringLiteral("ATIVO");
    m_ativo = !nomeAtivo.isEmpty();
    pnlAtivo->setVisible(m_ativo);

    m_sql = p.Sql;
    Query->close();
    // The caller's statement becomes the derived table T, so later conditions can name its column
    // aliases whatever joins or expressions it holds.
    Query->setSql(
        PesquisaSql::Envolve(QStringLiteral("SELECT T.*  FROM ("), m_sql, QStringLiteral(") T ")));
    AbreQuery();
    // Needs the open dataset, whose own spelling of the field name is the one used from here on.
    // VinculaColunas, the filter and the cell colours all read it.
    m_campoAtivo = m_ativo ? PesquisaSql::NomeCampo(*Query, nomeAtivo) : QString();

    AplicaEstilo(pgWordSearch);
    VinculaColunas();
    QStringList remover;
    if (m_ativo)
        remover << m_campoAtivo;
    if (m_multipla)
        remover << kSel;
    PreencheCampos(static_cast<int>(p.DefaultField.toInt()),
                   static_cast<int>(p.DefaultOperator.toInt()),
                   remover,
                   false);

    // FormShow runs inside this call and reopens the dataset, so the rows chosen from are those of
    // the last search, not those opened above.
    if (showModal() != erp::ui::Result::Ok)
        return std::nullopt;
    return Resultado();
}

void TF_PesquisaGlobal5Report::VinculaColunas()
{
    const QStringList campos = Query->fieldNames();
    int proximo = 0;
    if (m_multipla) {
        // `value` gives an empty string past the end of the list, so a statement without fields
        // causes no index error.
        grdColunSelecionado->setFieldName(campos.value(0));
        proximo = 1;
    } else {
        grdColunSelecionado->setFieldName(QString());
    }
    grdColunSelecionado->setCaption(QString());
    // Hands out the remaining fields in order and hides the columns left over from a wider
    // statement. For SEL plus three fields, the first three columns show and the other six get an
    // empty name and are hidden.
    for (erp::ui::GridColumn *coluna : grdColunas) {
        const QString campo = campos.value(proximo++);
        coluna->setFieldName(campo);
        coluna->setCaption(campo);
        coluna->setVisible(!campo.isEmpty());
    }
    grdAtivo->setFieldName(m_campoAtivo);
    grdAtivo->setVisible(false);

    QHeaderView *cabecalho = DBGrid1->horizontalHeader();
    // The count includes SEL. Four or more fields get widths from their contents, which the user
    // can drag; up to three share the whole grid width.
    if (campos.size() > 3) {
        cabecalho->setSectionResizeMode(QHeaderView::Interactive);
        DBGrid1->resizeColumnsToContents();
    } else {
        cabecalho->setSectionResizeMode(QHeaderView::Stretch);
    }
}

void TF_PesquisaGlobal5Report::FormShow()
{
    TPesquisaGlobalBusca::FormShow();
    setActiveControl(Word_Search);
    Word_Search->selectAll();
    // Both boxes are set before the search below, which reads them. A choice of inactive rows made
    // in the previous run does not carry over.
    chkInativo->setChecked(false);
    chkAtivo->setChecked(true);
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::B_LocalizaClick()
{
    if (m_ativo && !chkAtivo->isChecked() && !chkInativo->isChecked()) {
        erp::ui::messageDlg(QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"),
                            erp::ui::Icon::Information,
                            {erp::ui::Result::Ok});
        // Leaves before the query is touched, so the grid keeps the rows of the previous search.
        return;
    }
    erp::Value valor;
    // CondicaoAtual also fills `valor`, which has to reach AbrePesquisa together with the
    // statement built from this condition.
    QStringList condicao{CondicaoAtual(valor)};
    // Both boxes checked means no restriction, so the condition is added only when they differ.
    // With "Ativos" alone it ends in " = 1 ", with "Inativos" alone in " = 0 ".
    if (m_ativo && chkAtivo->isChecked() != chkInativo->isChecked()) {
        condicao << QStringLiteral(" AND ") + PesquisaSql::Aspas(Coluna(m_campoAtivo))
                        + (chkAtivo->isChecked() ? QStringLiteral(" = 1 ")
                                                 : QStringLiteral(" = 0 "));
    }
    // Built again from m_sql for each search, so conditions of earlier searches do not pile up.
    QStringList linhas = PesquisaSql::Envolve(QStringLiteral("SELECT T.*  FROM ("),
                                              m_sql,
                                              QStringLiteral(") T "));
    PesquisaSql::SubstituiWhere(linhas, condicao);
    AbrePesquisa(linhas, valor);
}

void TF_PesquisaGlobal5Report::DBGrid1DblClick()
{
    if (m_multipla && Query->isActive() && !Query->isEmpty()) {
        // Marks the row first, since Resultado looks at SEL and would otherwise skip the
        // double-clicked row when several are listed. Rows marked before stay in the result.
        Query->edit();
        Query->fieldByName(kSel).setValue(erp::Value(1));
        Query->post();
    }
    B_OKClick();
}

void TF_PesquisaGlobal5Report::Marca(const std::function<int(int)> &marca)
{
    if (!Query->isActive() || Query->isEmpty())
        return;
    // The loop moves the dataset's current record, so the user's position is kept here and put
    // back afterwards.
    const int atual = Query->recNo();
    erp::db::Field &sel = Query->fieldByName(kSel);
    // Must be matched by enableControls on both ways out, or the grid would stay detached from the
    // dataset after a failed edit.
    Query->disableControls();
    try {
        // Record numbers run from 0 here, and each row needs its own edit and post. Only rows in
        // the current result are reached, not those a search has filtered out.
        for (int linha = 0; linha < Query->recordCount(); ++linha) {
            Query->setRecNo(linha);
            Query->edit();
            sel.setValue(erp::Value(marca(static_cast<int>(sel.value().toInt()))));
            Query->post();
        }
        Query->setRecNo(atual);
    } catch (...) {
        Query->enableControls();
        throw;
    }
    Query->enableControls();
}

void TF_PesquisaGlobal5Report::btnSelecionarTodosClick()
{
    Marca([](int) { return 1; });
}

void TF_PesquisaGlobal5Report::btnDesmarcarTodosClick()
{
    Marca([](int) { return 0; });
}

void TF_PesquisaGlobal5Report::btnInverterSelecaoClick()
{
    // A mark of 1 becomes 0, and whatever else the field holds becomes 1.
    Marca([](int antes) { return antes == 1 ? 0 : 1; });
}

void TF_PesquisaGlobal5Report::DBGrid1CustomDrawCell(int row,
                                                     erp::ui::GridColumn *,
                                                     erp::ui::CellStyle &style)
{
    if (style.selected) {
        style.text = Qt::white;
        style.background = QColor(10, 36, 106);
        // Returns before the active test, so a selected inactive row is white rather than red.
        return;
    }
    style.text = Qt::black;
    if (m_ativo && Query->isActive()) {
        if (erp::db::Field *ativo = Query->findField(m_campoAtivo)) {
            // Compared as text: whatever is not exactly "1" counts as inactive.
            if (Query->valueAt(row, ativo->index()).toString() != QLatin1String("1"))
                style.text = Qt::red;
        }
    }
}

QStringList TF_PesquisaGlobal5Report::Resultado()
{
    QStringList lista;
    if (!Query->isActive() || Query->isEmpty())
        return lista;
    // A check mark still being edited is posted first, so the loop below sees it.
    if (Query->state() != erp::db::DataSetState::Browse)
        Query->post();
    const int resultField = static_cast<int>(parametrosPesquisa.ResultField.toInt());
    if (!m_multipla) {
        // Counts from 1 here: ResultField 1 reads field 0. The multiple-selection branch below
        // uses the number unchanged, so there 1 means the first field after SEL.
        lista << Query->field(resultField - 1).asString();
        return lista;
    }
    erp::db::Field &resultado = Query->field(resultField);
    const int sel = Query->fieldByName(kSel).index();
    // A lone row is returned whether it is marked or not, so the user need not tick it.
    if (Query->recordCount() == 1) {
        lista << Query->valueAt(0, resultado.index()).toString();
        return lista;
    }
    for (int linha = 0; linha < Query->recordCount(); ++linha) {
        if (Query->valueAt(linha, sel).toInt() == 1)
            lista << Query->valueAt(linha, resultado.index()).toString();
    }
    return lista;
}
