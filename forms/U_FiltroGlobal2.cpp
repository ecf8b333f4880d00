/*
 * Lets the user enter selection criteria in a grid and rewrites a query's WHERE block from them.
 * Filtro drives it: it fills the field list from the main query, runs the dialog, turns the
 * criteria rows into SQL lines with bound values, tries the statement on QryTeste and only then
 * changes the main query. On screen, one set of editors lies over the current row; gravaCampo
 * stores what they hold in Q_Criterio, and that query's signals bring control to atualizaGrade for
 * a redraw. The flag m_atualizando keeps the redraw from triggering itself or writing back.
 */
#include "forms/U_FiltroGlobal2.h"

#include "core/Error.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "frame/U_Datamodule_Library.h"
#include "ui/Dialogs.h"
#include "ui/Handlers.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

using erp::Value;
using erp::db::DataSetState;
using erp::db::Field;
using erp::db::FieldType;
using erp::db::Query;
using erp::forms::SpeedButton;

namespace {

// The order is that of the grid's columns: the index selects the field shown by a cell, and the
// editors are laid out in the same order.
const char *const kCampos[5] = {"CONECTOR", "CAMPO", "OPERADOR", "VALOR1", "VALOR2"};
// Stretch factors, not pixels. Cells and editors use the same ones so that an editor covers the
// cell of its own column.
const int kLarguras[5] = {2, 5, 4, 5, 5};

// A criterion whose values cannot stand for its field (a number that is not a number): the
// filter is refused as any other faulty criterion.
struct CriterioInvalido
{};

// The criteria block under construction: its lines and the values its parameters take.
class Clausula
{
public:
    explicit Clausula(const Query &main)
    {
        // Parameter names of our own that the main query's text does not use.
        const QStringList used = main.paramNames();
        // A main query filtered earlier still carries fg2_0_1 and the like, so the next run moves
        // on to fg2_1_. The case is ignored so that names differing only in case also count as a
        // clash.
        int n = 0;
        for (;;) {
            m_prefixo = QStringLiteral("fg2_%1_").arg(n++);
            const bool clash = std::any_of(used.begin(), used.end(), [this](const QString &u) {
                return u.startsWith(m_prefixo, Qt::CaseInsensitive);
            });
            if (!clash)
                break;
        }
    }

    // The value text of one value for a field: a parameter, cast as the field's kind of value.
    QString valor(const Field &field, const QString &texto)
    {
        // The number comes from the values stored so far, so the name must be built before the
        // value is added. A BETWEEN calls this twice and gets, for example, fg2_0_1 and fg2_0_2.
        const QString nome = m_prefixo + QString::number(m_valores.size() + 1);
        const QString parametro = QLatin1Char(':') + nome;
        switch (field.dataType()) {
        case FieldType::Text:
            m_valores.emplace_back(nome, Value(texto));
            return parametro;
        case FieldType::Date:
        case FieldType::DateTime: {
            // Day and month may have one digit or two. The LIKE operators add their "%" before the
            // text arrives here, so on a date field they end in this message, as does an empty
            // value.
            const QDate dia = QDate::fromString(texto, QStringLiteral("d/M/yyyy"));
            if (!dia.isValid()) {
                // A bad date has its own message, so CriterioInvalido is not thrown here: its
                // handler in Filtro would show the general one.
                erp::ui::messageDlg(QStringLiteral("Data Inválida!\n\rFormato válido : DD/MM/AAAA"),
                                    erp::ui::Icon::Error,
                                    {erp::ui::Result::Ok});
                erp::abort();
            }
            m_valores.emplace_back(nome, Value(dia));
            return QStringLiteral("CAST(%1 AS timestamp)").arg(parametro);
        }
        case FieldType::Integer:
        case FieldType::Real: {
            // The decimal mark is a point: "10.5", ".5" and "1e3" pass, while "10,5", an empty
            // text and a LIKE pattern such as "5%" are refused before the server sees them.
            static const QRegularExpression numero(
                QStringLiteral("^[-+]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][-+]?[0-9]+)?$"));
            if (!numero.match(texto).hasMatch())
                throw CriterioInvalido();
            m_valores.emplace_back(nome, Value(texto));
            return QStringLiteral("CAST(%1 AS numeric)").arg(parametro);
        }
        case FieldType::Unknown:
        case FieldType::Bytes:
        case FieldType::Boolean:
            break;
        }
        // The remaining kinds are bound as text with neither a check nor a cast, so a value that
        // does not suit the column shows up when QryTeste is opened.
        m_valores.emplace_back(nome, Value(texto));
        return parametro;
    }

    const std::vector<std::pair<QString, Value>> &valores() const { return m_valores; }

private:
    QString m_prefixo;
    std::vector<std::pair<QString, Value>> m_valores;
};

// Names the query does not have are skipped. This matters because dropping the old WHERE block can
// remove parameters whose values were saved earlier. Call it after setSql, when the parameters of
// the new text exist.
void atribuiParametros(Query &query, const std::vector<std::pair<QString, Value>> &valores)
{
    for (const auto &[nome, valor] : valores)
        if (erp::db::Param *p = query.findParam(nome))
            p->setValue(valor);
}

} // namespace

TF_FiltroGlobal2::TF_FiltroGlobal2(QObject *owner)
    : TFilter(owner)
{
    setName(QStringLiteral("F_FiltroGlobal2"));
    setCaption(QStringLiteral("Filtro"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *cabecalho = new QVBoxLayout(Panel2);
    auto *titulo = new QHBoxLayout;
    titulo->addWidget(new QLabel(QStringLiteral("Critério de Seleção"), Panel2), 1);
    DBNavigator1 = new QWidget(Panel2);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    auto *navegador = new QHBoxLayout(DBNavigator1);
    navegador->setContentsMargins(0, 0, 0, 0);
    nbInsert = new QToolButton(DBNavigator1);
    nbInsert->setObjectName(QStringLiteral("nbInsert"));
    nbInsert->setText(QStringLiteral("+"));
    nbDelete = new QToolButton(DBNavigator1);
    nbDelete->setObjectName(QStringLiteral("nbDelete"));
    nbDelete->setText(QStringLiteral("-"));
    navegador->addWidget(nbInsert);
    navegador->addWidget(nbDelete);
    titulo->addWidget(DBNavigator1);
    cabecalho->addLayout(titulo);
    auto *rotulos = new QHBoxLayout;
    // Leaves room above the connector column, which has no caption.
    rotulos->addSpacing(40);
    rotulos->addWidget(new QLabel(QStringLiteral("Campo"), Panel2), kLarguras[1]);
    rotulos->addWidget(new QLabel(QStringLiteral("Operador"), Panel2), kLarguras[2]);
    // One caption spans both value columns, hence the sum of their stretch factors.
    rotulos->addWidget(new QLabel(QStringLiteral("Valor"), Panel2), kLarguras[3] + kLarguras[4]);
    cabecalho->addLayout(rotulos);
    Cliente->addWidget(Panel2);

    // The control grid: eight row panels showing the criteria rows, and one set of editors that
    // sits on the panel of the current row.
    DBCtrlGrid1 = new QFrame(this);
    DBCtrlGrid1->setObjectName(QStringLiteral("DBCtrlGrid1"));
    DBCtrlGrid1->setFrameShape(QFrame::StyledPanel);
    auto *grade = new QHBoxLayout(DBCtrlGrid1);
    grade->setContentsMargins(1, 1, 1, 1);
    grade->setSpacing(0);
    m_linhas = new QWidget(DBCtrlGrid1);
    auto *linhas = new QVBoxLayout(m_linhas);
    linhas->setContentsMargins(0, 0, 0, 0);
    linhas->setSpacing(0);
    for (int i = 0; i < kLinhas; ++i) {
        m_painel[i] = new QFrame(m_linhas);
        m_painel[i]->setFixedHeight(29);
        m_painel[i]->setFrameShape(QFrame::Box);
        // A press on a row panel is caught in eventFilter, which makes the record shown there the
        // current one.
        m_painel[i]->installEventFilter(this);
        auto *linha = new QHBoxLayout(m_painel[i]);
        linha->setContentsMargins(2, 2, 2, 2);
        for (int c = 0; c < 5; ++c) {
            m_celula[i][c] = new QLabel(m_painel[i]);
            // Without this the labels would take the mouse press and the panel's event filter
            // would not see it.
            m_celula[i][c]->setAttribute(Qt::WA_TransparentForMouseEvents);
            linha->addWidget(m_celula[i][c], kLarguras[c]);
        }
        linhas->addWidget(m_painel[i]);
    }
    grade->addWidget(m_linhas, 1);
    m_rolagem = new QScrollBar(Qt::Vertical, DBCtrlGrid1);
    grade->addWidget(m_rolagem);
    Cliente->addWidget(DBCtrlGrid1, 1);

    // A child of the same parent as the row panels but outside the layout, so posicionaEditores
    // can give it a panel's geometry without converting coordinates.
    m_editores = new QWidget(m_linhas);
    auto *editores = new QHBoxLayout(m_editores);
    editores->setContentsMargins(2, 2, 2, 2);
    DBComboBox3 = new QComboBox(m_editores);
    DBComboBox3->setObjectName(QStringLiteral("DBComboBox3"));
    // These texts are stored as they are in CONECTOR; Filtro compares against them to write AND or
    // OR.
    DBComboBox3->addItems({QStringLiteral("E"), QStringLiteral("OU")});
    DBComboBox1 = new QComboBox(m_editores);
    DBComboBox1->setObjectName(QStringLiteral("DBComboBox1"));
    DBComboBox2 = new QComboBox(m_editores);
    DBComboBox2->setObjectName(QStringLiteral("DBComboBox2"));
    // Each text is also a key of the table in OperadorSQL and is compared letter for letter in
    // Filtro, so a change here has to be made there too.
    DBComboBox2->addItems({QStringLiteral("CONTENDO"),
                           QStringLiteral("DENTRO"),
                           QStringLiteral("DIFERENTE"),
                           QStringLiteral("ENTRE"),
                           QStringLiteral("FINALIZADO"),
                           QStringLiteral("IGUAL"),
                           QStringLiteral("INICIADO"),
                           QStringLiteral("MAIOR"),
                           QStringLiteral("MAIOR IGUAL"),
                           QStringLiteral("MENOR"),
                           QStringLiteral("MENOR IGUAL"),
                           QStringLiteral("NULO")});
    DBEdit1 = new QLineEdit(m_editores);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    // The limit also holds for a whole DENTRO list, which is typed into this one field.
    DBEdit1->setMaxLength(40);
    DBEdit1->installEventFilter(this);
    DBEdit2 = new QLineEdit(m_editores);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->setMaxLength(40);
    DBEdit2->installEventFilter(this);
    QWidget *controles[5] = {DBComboBox3, DBComboBox1, DBComboBox2, DBEdit1, DBEdit2};
    for (int c = 0; c < 5; ++c)
        editores->addWidget(controles[c], kLarguras[c]);
    m_editores->hide();

    Q_Criterio = erp::forms::CriaQueryCriterio(this,
                                               QStringLiteral("Q_Criterio"),
                                               QStringLiteral("Upd_Criterio"));
    Q_Criterio->afterInsert = [this](Query &) { Q_CriterioAfterInsert(); };
    QryTeste = new Query(&DataBase(), this);
    QryTeste->setObjectName(QStringLiteral("QryTeste"));

    auto atualiza = [this] { atualizaGrade(); };
    // Connected after the widgets are built, because atualizaGrade touches the cells, the scroll
    // bar and the editors.
    connect(Q_Criterio, &Query::layoutReset, this, atualiza);
    connect(Q_Criterio, &Query::currentChanged, this, atualiza);
    connect(Q_Criterio, &Query::rowChanged, this, atualiza);
    connect(Q_Criterio, &Query::stateChanged, this, atualiza);

    using erp::ui::bind;
    // activated and textEdited report user actions only, so the values atualizaGrade loads into
    // the editors are not written back to the query.
    bind(DBComboBox3, &QComboBox::activated, this, [this] {
        gravaCampo(QStringLiteral("CONECTOR"), DBComboBox3->currentText());
    });
    bind(DBComboBox1, &QComboBox::activated, this, [this] {
        gravaCampo(QStringLiteral("CAMPO"), DBComboBox1->currentText());
    });
    bind(DBComboBox2, &QComboBox::activated, this, [this] {
        // The operator must be stored first, because DBComboBox2Change reads it back from the
        // query and not from the combo box.
        gravaCampo(QStringLiteral("OPERADOR"), DBComboBox2->currentText());
        DBComboBox2Change();
    });
    bind(DBEdit1, &QLineEdit::textEdited, this, [this](const QString &text) {
        gravaCampo(QStringLiteral("VALOR1"), text);
    });
    bind(DBEdit2, &QLineEdit::textEdited, this, [this](const QString &text) {
        gravaCampo(QStringLiteral("VALOR2"), text);
    });
    bind(nbInsert, &QToolButton::clicked, this, [this] { Q_Criterio->insert(); });
    bind(nbDelete, &QToolButton::clicked, this, [this] {
        // A row still being inserted can be removed even when the query counts as empty.
        if (Q_Criterio->isActive()
            && (!Q_Criterio->isEmpty() || Q_Criterio->state() == DataSetState::Insert))
            Q_Criterio->deleteRecord();
    });
    bind(m_rolagem, &QScrollBar::valueChanged, this, [this](int topo) {
        // atualizaGrade sets the scroll bar itself, and its changes must not be taken for the
        // user's.
        if (m_atualizando || !Q_Criterio->isActive() || Q_Criterio->isEmpty())
            return;
        // The current record is pulled into the visible range, since atualizaGrade would otherwise
        // scroll straight back to it. With eight panels, scrolling to 3 with record 1 current
        // selects 3, and scrolling to 0 with record 9 current selects 7.
        const int atual = Q_Criterio->recNo();
        m_topo = topo;
        if (atual < topo)
            Q_Criterio->setRecNo(topo);
        else if (atual >= topo + kLinhas)
            Q_Criterio->setRecNo(topo + kLinhas - 1);
        // Needed when the current record was already in view: nothing moved in the query then, yet
        // the panels must show other records.
        atualizaGrade();
    });
    B_OK->OnClick = [this] { B_OK1Click(); };
    B_Cancela->OnClick = [this] { B_Cancela1Click(); };
    resize(560, 330);
}

void TF_FiltroGlobal2::B_OK1Click()
{
    setModalResult(erp::ui::Result::Ok);
}

void TF_FiltroGlobal2::B_Cancela1Click()
{
    setModalResult(erp::ui::Result::Cancel);
}

QString TF_FiltroGlobal2::operadorAtual() const
{
    if (!Q_Criterio->isActive())
        return {};
    return Q_Criterio->fieldByName(QStringLiteral("OPERADOR")).asString();
}

void TF_FiltroGlobal2::Q_CriterioAfterInsert()
{
    Q_Criterio->fieldByName(QStringLiteral("CONECTOR")).setValue(Value("E"));
    Q_Criterio->fieldByName(QStringLiteral("OPERADOR")).setValue(Value("IGUAL"));
    // Loads the new row into the editors, so the test below looks at its own field and not at the
    // one left from the previous row. An index of -1 means the new row names no known field, and
    // it then gets the main query's first one.
    atualizaGrade();
    if (DBComboBox1->currentIndex() < 0)
        Q_Criterio->fieldByName(QStringLiteral("CAMPO")).setValue(Value(CampoDefault));
}

// Clears the values the chosen operator has no use for: only ENTRE keeps the second, and NULO
// keeps neither. gravaCampo stores the empty text as null.
void TF_FiltroGlobal2::DBComboBox2Change()
{
    const QString operador = operadorAtual();
    if (operador != QLatin1String("ENTRE"))
        gravaCampo(QStringLiteral("VALOR2"), QString());
    if (operador == QLatin1String("NULO"))
        gravaCampo(QStringLiteral("VALOR1"), QString());
}

// The editors serve whichever row is current, so whether this one may be typed in is decided from
// that row's operator at the moment it is pressed.
void TF_FiltroGlobal2::DBEdit1Click()
{
    const bool nulo = operadorAtual() == QLatin1String("NULO");
    DBEdit1->setReadOnly(nulo);
    DBEdit1->setCursor(nulo ? Qt::ForbiddenCursor : Qt::IBeamCursor);
}

// The second value exists only for ENTRE; under other operators the field is read-only and the
// cursor shows it.
void TF_FiltroGlobal2::DBEdit2Click()
{
    const bool entre = operadorAtual() == QLatin1String("ENTRE");
    DBEdit2->setReadOnly(!entre);
    DBEdit2->setCursor(entre ? Qt::IBeamCursor : Qt::ForbiddenCursor);
}

bool TF_FiltroGlobal2::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the widget receives the event, so an editor's read-only state is
    // already right when the press or focus arrives. The event is then passed on and not
    // swallowed.
    const QEvent::Type type = event->type();
    if (watched == DBEdit1 && type == QEvent::MouseButtonPress)
        erp::ui::guard([this] { DBEdit1Click(); });
    else if (watched == DBEdit2
             && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick
                 || type == QEvent::FocusIn))
        erp::ui::guard([this] { DBEdit2Click(); });
    else if (type == QEvent::MouseButtonPress) {
        for (int i = 0; i < kLinhas; ++i) {
            if (watched != m_painel[i])
                continue;
            // Record numbers start at 0 and panel i shows the record i places below the top one.
            // Panels past the last record are ignored.
            const int registro = m_topo + i;
            erp::ui::guard([&] {
                if (Q_Criterio->isActive() && registro < Q_Criterio->recordCount())
                    Q_Criterio->setRecNo(registro);
            });
        }
    }
    return TFilter::eventFilter(watched, event);
}

void TF_FiltroGlobal2::resizeEvent(QResizeEvent *event)
{
    TFilter::resizeEvent(event);
    // The editors are not managed by a layout, so they have to be fitted to their panel again
    // after the base class has handled the new size.
    posicionaEditores();
}

void TF_FiltroGlobal2::gravaCampo(const QString &campo, const QString &texto)
{
    if (m_atualizando || !Q_Criterio->isActive())
        return;
    // A query that is being edited or inserted into already accepts values; only a browsing one
    // must be put into edit state first.
    if (Q_Criterio->state() == DataSetState::Browse)
        Q_Criterio->edit();
    Q_Criterio->fieldByName(campo).setValue(texto.isEmpty() ? Value() : Value(texto));
}

void TF_FiltroGlobal2::atualizaGrade()
{
    // Moving the scroll bar or reading the query may bring control back here; the flag ends such a
    // nested call and also makes gravaCampo do nothing meanwhile.
    if (m_atualizando)
        return;
    m_atualizando = true;
    const bool ativo = Q_Criterio->isActive();
    const int registros = ativo ? Q_Criterio->recordCount() : 0;
    const bool inserindo = ativo && Q_Criterio->state() == DataSetState::Insert;
    // -1 stands for no current row. During an insert into an empty query the record number may be
    // negative, and the new row then takes position 0.
    const int atual = !ativo      ? -1
                      : inserindo ? std::max(Q_Criterio->recNo(), 0)
                                  : Q_Criterio->recNo();
    // The row being inserted is not among the counted records but needs a panel of its own.
    const int linhasUsadas = registros + (inserindo ? 1 : 0);
    // Scrolls just far enough to show the current row: with eight panels and the top at 0, row 9
    // moves the top to 2.
    if (atual >= 0) {
        if (atual < m_topo)
            m_topo = atual;
        else if (atual >= m_topo + kLinhas)
            m_topo = atual - kLinhas + 1;
    }
    // Pulls the top back after deletions so that no panel stays blank while records are hidden
    // above. With eight panels and 10 rows the top is at most 2; with 3 rows it is 0.
    m_topo = std::clamp(m_topo, 0, std::max(0, linhasUsadas - kLinhas));
    // The range comes first, because the scroll bar would cut a new position down to the old
    // range.
    m_rolagem->setRange(0, std::max(0, linhasUsadas - kLinhas));
    m_rolagem->setValue(m_topo);

    for (int i = 0; i < kLinhas; ++i) {
        // Example: inserting at position 1 among 3 records, panel 0 shows record 0, panel 1 holds
        // the editors, and panels 2 and 3 show records 1 and 2.
        int registro = m_topo + i;
        // While inserting, the new row sits at the current position and pushes the rest down.
        if (inserindo && registro > atual)
            --registro;
        for (int c = 0; c < 5; ++c) {
            // The current row's labels stay empty because the editors lie over them.
            const bool mostra = registro >= 0 && registro < registros && m_topo + i != atual;
            const int coluna = mostra
                                   ? Q_Criterio->fieldByName(QString::fromLatin1(kCampos[c])).index()
                                   : -1;
            m_celula[i][c]->setText(mostra ? Q_Criterio->valueAt(registro, coluna).toString()
                                           : QString());
        }
    }

    // The result is a panel number, not a record number; -1 makes posicionaEditores hide the
    // editors.
    m_linhaEditores = atual >= 0 && (registros > 0 || inserindo) ? atual - m_topo : -1;
    if (m_linhaEditores >= 0) {
        auto mostra = [this](QComboBox *combo, const char *campo) {
            const QString texto = Q_Criterio->fieldByName(QString::fromLatin1(campo)).asString();
            // A text not in the list gives index -1 and a blank combo box, which
            // Q_CriterioAfterInsert relies on to recognise a row without a field.
            combo->setCurrentIndex(combo->findText(texto));
        };
        mostra(DBComboBox3, "CONECTOR");
        mostra(DBComboBox1, "CAMPO");
        mostra(DBComboBox2, "OPERADOR");
        auto texto = [this](const char *campo) {
            return Q_Criterio->fieldByName(QString::fromLatin1(campo)).asString();
        };
        // setText moves the caret to the end, and a redraw can follow a keystroke, so an unchanged
        // text is left alone to let the user type in the middle.
        if (DBEdit1->text() != texto("VALOR1"))
            DBEdit1->setText(texto("VALOR1"));
        if (DBEdit2->text() != texto("VALOR2"))
            DBEdit2->setText(texto("VALOR2"));
    }
    posicionaEditores();
    m_atualizando = false;
}

void TF_FiltroGlobal2::posicionaEditores()
{
    if (m_linhaEditores < 0 || m_linhaEditores >= kLinhas) {
        m_editores->hide();
        return;
    }
    m_editores->setGeometry(m_painel[m_linhaEditores]->geometry());
    m_editores->show();
    // The panels are siblings of the editors, which must lie above them to be seen and clicked.
    m_editores->raise();
}

// INICIADO, FINALIZADO and CONTENDO share LIKE; what tells them apart is where Filtro puts the
// "%". An unknown caption gives an empty text.
QString TF_FiltroGlobal2::OperadorSQL(const QString &operador)
{
    static const std::pair<const char *, const char *> tabela[] = {
        {"IGUAL", "="},
        {"DIFERENTE", "<>"},
        {"MAIOR", ">"},
        {"MAIOR IGUAL", ">="},
        {"MENOR", "<"},
        {"MENOR IGUAL", "<="},
        {"INICIADO", "LIKE"},
        {"FINALIZADO", "LIKE"},
        {"CONTENDO", "LIKE"},
        {"ENTRE", "BETWEEN"},
        {"DENTRO", "IN"},
        {"NULO", "IS NULL"},
    };
    for (const auto &[nome, sql] : tabela)
        if (operador == QLatin1String(nome))
            return QString::fromLatin1(sql);
    return {};
}

// Until the trial has succeeded, MainTable is only read, so a cancelled or refused filter leaves
// its statement and rows as they were. OK becomes true only after the main query has been
// reopened.
void TF_FiltroGlobal2::Filtro(Query &MainTable)
{
    DBComboBox1->clear();
    DBComboBox1->addItems(MainTable.fieldNames());
    CampoDefault = MainTable.fieldCount() > 0 ? MainTable.field(0).fieldName() : QString();

    // The bound values are saved now because both the trial query and the rewritten main query
    // need them again once their text is set.
    ParametersValues.clear();
    for (const QString &nome : MainTable.paramNames()) {
        const erp::db::Param &p = MainTable.paramByName(nome);
        if (p.isBound())
            ParametersValues.emplace_back(p.name(), p.value());
    }
    // Empties ParametersValues on every way out, whether an early return, an exception or the
    // normal end.
    struct Limpa
    {
        std::vector<std::pair<QString, Value>> &valores;
        ~Limpa() { valores.clear(); }
    } limpa{ParametersValues};

    QStringList trabalho = MainTable.sql();
    QStringList cauda;
    // Nothing in this method closes the criteria query, so rows entered before a refused attempt
    // are still there to be corrected at the next call.
    if (!Q_Criterio->isActive())
        Q_Criterio->open();
    Q_Criterio->first();
    // Refilling the field list above lost its selection, and going to the first row may signal no
    // change if it was current already.
    atualizaGrade();
    OK = false;

    if (showModal() != erp::ui::Result::Ok)
        return;

    const int where = erp::forms::UltimaLinhaCom(trabalho, erp::forms::MarcadorWhere);
    const int orderBy = erp::forms::UltimaLinhaCom(trabalho, erp::forms::MarcadorOrderBy);
    // The ordering is set aside, marker included, and added again to the final statement. It is
    // cut before the WHERE block, whose position stays valid because only later lines go.
    if (orderBy >= 0) {
        cauda = trabalho.mid(orderBy);
        trabalho.erase(trabalho.begin() + orderBy, trabalho.end());
    }
    if (where >= 0 && where < trabalho.size())
        trabalho.erase(trabalho.begin() + where, trabalho.end());

    Clausula clausula(MainTable);
    int linhas = 0;
    try {
        Q_Criterio->first();
        while (!Q_Criterio->eof()) {
            auto texto = [this](const char *campo) {
                return Q_Criterio->fieldByName(QString::fromLatin1(campo)).asString();
            };
            const QString conectorCriterio = texto("CONECTOR");
            const QString operador = texto("OPERADOR");
            QString conector;
            // The first criterion follows WHERE directly, so its connector is ignored. No
            // parentheses are written, so AND binds before OR: rows A, OU B, E C read as A OR (B
            // AND C).
            if (linhas > 0)
                conector = conectorCriterio == QLatin1String("E")    ? QStringLiteral("AND")
                           : conectorCriterio == QLatin1String("OU") ? QStringLiteral("OR")
                                                                     : QString();
            const QString sql = OperadorSQL(operador);
            // Only a field of the main query may be named; an unknown name raises here.
            const Field &campo = MainTable.fieldByName(texto("CAMPO").trimmed());
            const QString valor1 = texto("VALOR1").trimmed();
            QString valor;
            if (operador == QLatin1String("DENTRO")) {
                // Each element gets its own parameter, checked and cast by itself: "1, 2" on an
                // integer field becomes (CAST(:fg2_0_1 AS numeric), CAST(:fg2_0_2 AS numeric)).
                // The comma is therefore always a separator here.
                QStringList lista;
                for (const QString &elemento : texto("VALOR1").split(QLatin1Char(',')))
                    lista.append(clausula.valor(campo, elemento.trimmed()));
                valor = QLatin1Char('(') + lista.join(QStringLiteral(", ")) + QLatin1Char(')');
            } else if (operador != QLatin1String("NULO")) {
                // The wildcard goes into the bound value: "ana" becomes "ana%", "%ana" or "%ana%".
                // NULO skips this branch and leaves valor empty, as IS NULL takes no operand.
                QString primeiro = valor1;
                if (operador == QLatin1String("INICIADO"))
                    primeiro = valor1 + QLatin1Char('%');
                else if (operador == QLatin1String("FINALIZADO"))
                    primeiro = QLatin1Char('%') + valor1;
                else if (operador == QLatin1String("CONTENDO"))
                    primeiro = QLatin1Char('%') + valor1 + QLatin1Char('%');
                valor = clausula.valor(campo, primeiro);
                // The second limit completes BETWEEN and passes the same checks as the first.
                if (operador == QLatin1String("ENTRE"))
                    valor += QStringLiteral(" AND ")
                             + clausula.valor(campo, texto("VALOR2").trimmed());
            }
            // The marker goes in front of WHERE so the next run can find and replace the block.
            // Without criteria neither line is written, and the main query is reopened without a
            // filter block.
            if (linhas == 0) {
                trabalho.append(erp::forms::MarcadorWhere);
                trabalho.append(QStringLiteral("WHERE "));
            }
            // The column's server name is used because the line is read by the server, and it
            // comes from the main query's own field. A typical line is AND "IDADE" >=
            // CAST(:fg2_0_2 AS numeric).
            trabalho.append(conector + QStringLiteral("  ")
                            + erp::forms::IdentificadorEntreAspas(campo.columnName())
                            + QLatin1Char(' ') + sql + QLatin1Char(' ') + valor);
            ++linhas;
            Q_Criterio->next();
        }
    } catch (const CriterioInvalido &) {
        erp::ui::messageDlg(QStringLiteral("Erro no Critério de Seleção!"),
                            erp::ui::Icon::Error,
                            {erp::ui::Result::Ok});
        return;
    }

    bool passou = false;
    QryTeste->close();
    // The trial statement omits the ordering. Its last line continues the WHERE block when there
    // are criteria and has to open one when there are none.
    QryTeste->setSql(
        trabalho
        + QStringList{linhas > 0 ? QStringLiteral("AND 1 = 0") : QStringLiteral("WHERE 1 = 0")});
    atribuiParametros(*QryTeste, ParametersValues);
    atribuiParametros(*QryTeste, clausula.valores());
    // Whatever stops the trial from opening is reported as a faulty criterion, while the main
    // query still has its old statement.
    try {
        QryTeste->open();
        passou = true;
    } catch (...) {
        passou = false;
    }
    QryTeste->close();

    if (!passou) {
        erp::ui::messageDlg(QStringLiteral("Erro no Critério de Seleção!"),
                            erp::ui::Icon::Error,
                            {erp::ui::Result::Ok});
        return;
    }
    MainTable.close();
    // The text is set before the values because parameters belong to the statement: the saved ones
    // are restored first, then those of the new criteria, whose prefix keeps the two sets apart.
    MainTable.setSql(trabalho + cauda);
    atribuiParametros(MainTable, ParametersValues);
    atribuiParametros(MainTable, clausula.valores());
    MainTable.open();
    OK = true;
}
