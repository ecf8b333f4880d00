/*
 * Gathers the routines the windows share: small look-ups and writes on the session's database,
 * checks of SQL names, enabling of controls, saved check box preferences, grid export, and text,
 * rounding and date helpers. The database routines typically create a local Query, set the
 * statement, bind the values, and take the result out before the query goes away. Table, column
 * and sequence names passed by callers cannot be bound as parameters, so they are checked by
 * IdentificadorValido before use. The routines keep no changing state of their own between calls;
 * what lasts is in the database or in the per-user temporary folder.
 */
#include "Rotinas.h"

#include "U_Datamodule_Library.h"

#include "core/Error.h"
#include "core/Format.h"
#include "export/GridExport.h"
#include "ui/Clock.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTableView>
#include <QTextEdit>

#include <libpq-fe.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using erp::Value;
using erp::db::Query;

namespace {

// The mark in front of the session entries that ParametrosSessaoBDE reads. The LIKE patterns there
// repeat it as literal text, so the two must change together.
const QString SessaoBDE = QStringLiteral("*BDE*");

/// Refuses a name that is not a plain identifier before it gets anywhere near a statement.
void exigeIdentificador(const QString &nome)
{
    if (!IdentificadorValido(nome)) {
        throw erp::Error(QStringLiteral("Nome inválido para o banco de dados: \"%1\"").arg(nome));
    }
}

/// A comma-separated column list whose every element is a plain identifier.
void exigeListaColunas(const QString &lista)
{
    // Spaces around the commas are accepted, so "A, B" passes. An empty list or "A,,B" is refused,
    // because splitting leaves an empty element, and so are "*" and expressions.
    const QStringList colunas = lista.split(QLatin1Char(','));
    for (const QString &coluna : colunas) {
        if (!IdentificadorValido(coluna.trimmed())) {
            throw erp::Error(
                QStringLiteral("Nome inválido para o banco de dados: \"%1\"").arg(lista));
        }
    }
}

/// The text of the SELECT shared by the two key look-ups.
QStringList textoBuscaChave(const QString &Tabela,
                            const QString &Campos,
                            const QString &CampoChave,
                            const QString &Condicao)
{
    // The three names become part of the statement and are checked first. Condicao is inserted as
    // written, so the caller answers for it being valid SQL; the parentheses keep an OR inside it
    // from loosening the key test: "A = 1 OR B = 2" still applies only to the row with the given
    // key.
    exigeIdentificador(Tabela);
    exigeListaColunas(Campos);
    exigeIdentificador(CampoChave);
    QStringList linhas{QStringLiteral("SELECT ") + Campos + QStringLiteral(" FROM ") + Tabela
                       + QStringLiteral(" WHERE ") + CampoChave + QStringLiteral(" = :1")};
    if (!Condicao.isEmpty())
        linhas << QStringLiteral("AND (") + Condicao + QStringLiteral(")");
    return linhas;
}

/// The name of the operating-system user this process runs as.
QString usuarioSistema()
{
    // Uses the effective user, the same one DiretorioTemporario compares with the folder's owner.
    // An account without an entry falls back to its number, so the result is not empty.
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(geteuid());
}

/// Visits the check boxes under a container as the preferences need them: a child that holds
/// widgets is walked first, then the child itself is looked at.
template<typename F>
void percorreCaixas(QWidget *Pai, F &&visita)
{
    // Pai is used without a check and must not be null. Saving and loading share this walk, so
    // both consider the same set of boxes.
    for (QObject *objeto : Pai->children()) {
        auto *filho = qobject_cast<QWidget *>(objeto);
        if (!filho)
            continue;
        if (filho->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            percorreCaixas(filho, visita);
        if (auto *caixa = qobject_cast<QCheckBox *>(filho))
            visita(caixa);
    }
}

/// The sections of an INI text, names matched without regard to case as the platform's INI files
/// do; the first occurrence of a section or key wins.
class TextoIni
{
public:
    // Stores each value under section and key joined by a line feed, both in lower case: "[CkA]"
    // followed by "Checked=True" becomes "cka\nchecked" with the value "True". The text was split
    // at line feeds, so neither part can contain one and two different pairs cannot produce the
    // same key. Trimming also removes the carriage return that the saved lines end with.
    explicit TextoIni(const QByteArray &bytes)
    {
        QString secao;
        const QStringList linhas = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
        for (QString linha : linhas) {
            linha = linha.trimmed();
            if (linha.isEmpty() || linha.startsWith(QLatin1Char(';')))
                continue;
            if (linha.startsWith(QLatin1Char('[')) && linha.endsWith(QLatin1Char(']'))) {
                secao = linha.mid(1, linha.size() - 2).trimmed().toLower();
                continue;
            }
            const qsizetype igual = linha.indexOf(QLatin1Char('='));
            // Skips lines without an equals sign as well as those with nothing before it.
            if (igual <= 0)
                continue;
            const QString chave = secao + QLatin1Char('\n') + linha.left(igual).trimmed().toLower();
            if (!m_valores.contains(chave))
                m_valores.insert(chave, linha.mid(igual + 1).trimmed());
        }
    }

    std::optional<QString> valor(const QString &secao, const QString &chave) const
    {
        // The key must be composed exactly as in the constructor, lower case included, or nothing
        // is found.
        const auto it = m_valores.constFind(secao.toLower() + QLatin1Char('\n') + chave.toLower());
        if (it == m_valores.constEnd())
            return std::nullopt;
        return *it;
    }

private:
    QHash<QString, QString> m_valores;
};

/// A Boolean as the platform's INI files read it: "True"/"False" in any case, or a number
/// (0 false); nullopt when the text is neither.
std::optional<bool> textoParaBooleano(const QString &texto)
{
    if (texto.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (texto.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    // Numbers are read with a decimal point whatever the user's locale. "1" and "-1" give true,
    // "0" gives false, and a text such as "sim" gives nullopt, which the caller treats as no
    // answer.
    bool ok = false;
    const double numero = texto.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return numero != 0;
}

/// The toolkit's grids (table and banded views) take part in enabling; the plain data grid, like
/// labels and panels, does not.
bool ehGradeDaBiblioteca(QWidget *controle)
{
    // A Grid is decided by its kind alone and does not reach the general item view test below.
    if (auto *grade = qobject_cast<erp::ui::Grid *>(controle))
        return grade->kind() != erp::ui::Grid::Kind::DbGrid;
    return qobject_cast<QAbstractItemView *>(controle) != nullptr;
}

} // namespace

bool IdentificadorValido(const QString &nome)
{
    // Accepts a name with at most one prefix: "NUVRA.CONFIG_NUVRA" passes, while "A.B.C", "1A" and
    // quoted names do not. \z matches only at the very end, where $ would also let a trailing line
    // feed through.
    static const QRegularExpression padrao(
        QStringLiteral("\\A[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)?\\z"));
    return padrao.match(nome).hasMatch();
}

// Hands over the session's parameters once: the rows are read, turned into "name=value" lines and
// then deleted, so a second call returns an empty text unless new rows were added. A row named
// "*BDE*X" with the value "Y" yields "X=Y". The asterisks are literal in LIKE; only the percent
// sign is a wildcard.
QString ParametrosSessaoBDE()
{
    Query Q(&DataBase());
    Q.setSql({QStringLiteral("select * from nuvra.nuvra_session where name like '*BDE*%' "
                             "order by n_value")});
    Q.open();
    QStringList linhas;
    for (Q.first(); !Q.eof(); Q.next()) {
        linhas << SubstituiTexto(Q.fieldByName(QStringLiteral("name")).asString(), SessaoBDE, {})
                      + QLatin1Char('=') + Q.fieldByName(QStringLiteral("c_value")).asString();
    }
    Q.close();
    Q.setSql({QStringLiteral("delete from nuvra.nuvra_session where name like '*BDE*%'")});
    Q.execSql();
    return linhas.join(QLatin1Char('\n'));
}

QString UsuarioBanco()
{
    // the server reports its session user to the connection: windows ask at every row change
    return DataBase().sessionUser();
}

// session_user is the role that logged in, which stays the same even if the session switches role.
int CodigoUsuarioBanco()
{
    Query Q(&DataBase());
    Q.setSql({QStringLiteral("select r.oid::integer as \"CODIGO_USER\" from pg_roles r "
                             "where r.rolname = session_user")});
    Q.open();
    return int(Q.fieldByName(QStringLiteral("CODIGO_USER")).asInteger());
}

QDateTime DataServidor()
{
    // A set override answers without touching the database. Otherwise the server's clock is read
    // in the session's time zone and rounded to whole seconds.
    if (const std::optional<QDateTime> agora = erp::ui::serverNowOverride())
        return *agora;
    Query Q(&DataBase());
    Q.setSql({QStringLiteral("SELECT localtimestamp(0) AS \"Data\"")});
    Q.open();
    return Q.fieldByName(QStringLiteral("Data")).asDateTime();
}

Value EmpresaAtual()
{
    Query Q(&DataBase());
    Q.setSql({QStringLiteral("select nuvra.pkg_nuvra__get_empresa() as empresa")});
    Q.open();
    return Value(int(Q.fieldByName(QStringLiteral("EMPRESA")).asInteger()));
}

// A code of zero or less stands for all companies and needs no query. An unknown code gives an
// empty text, not an error.
QString BuscaRazaoSocial(double Codigo)
{
    if (Codigo <= 0)
        return QStringLiteral("<Todas>");
    Query Q(&DataBase());
    Q.setSql({QStringLiteral("select razao_social from nuvra_fis.empresa "
                             "where codigo_empresa = :empresa")});
    Q.setParam(QStringLiteral("empresa"), Value(Codigo));
    Q.open();
    // Only a to z: accented letters keep their case, as the reports always printed them.
    return erp::upperAscii(Q.isEmpty() ? QString()
                                       : Q.fieldByName(QStringLiteral("RAZAO_SOCIAL")).asString());
}

QImage LogotipoEmpresa()
{
    try {
        Query Q(&DataBase());
        Q.setSql({QStringLiteral("SELECT LOGOTIPO FROM NUVRA_FIS.EMPRESA"),
                  QStringLiteral(" WHERE CODIGO_EMPRESA = NUVRA.PKG_NUVRA__GET_EMPRESA()")});
        Q.open();
        if (Q.isEmpty())
            return {};
        const Value logotipo = Q.fieldByName(QStringLiteral("LOGOTIPO")).value();
        if (logotipo.isNull())
            return {};
        // Bytes that are no readable picture give a null image, the same result as a missing logo.
        return QImage::fromData(logotipo.toBytes());
    } catch (...) {
        // A missing logo never stops a print-out.
        return {};
    }
}

// The column name is checked because it is joined into the statement. An empty table and a null
// column both come back as a null Value, so callers cannot tell them apart.
Value BuscaConfig(const QString &Coluna)
{
    exigeIdentificador(Coluna);
    Query Q(&DataBase());
    Q.setSql({QStringLiteral("SELECT ") + Coluna + QStringLiteral(" FROM NUVRA.CONFIG_NUVRA")});
    Q.open();
    if (Q.isEmpty())
        return {};
    return Q.field(0).value();
}

// Returns the first field of the first row found. A null key is bound as null, and since "= NULL"
// matches nothing in SQL, the result is then empty. A null result can also mean that the row
// exists but the column is null; BuscaRegistroChave distinguishes the two cases.
Value BuscaValorChave(const QString &Tabela,
                      const QString &Campo,
                      const QString &CampoChave,
                      const QString &Condicao,
                      const Value &Chave)
{
    Query Q(&DataBase());
    Q.setSql(textoBuscaChave(Tabela, Campo, CampoChave, Condicao));
    // The key travels as its text form and the server reads it by the key column's type.
    Q.setParam(QStringLiteral("1"), Chave.isNull() ? Value() : Value(Chave.toString()));
    Q.open();
    if (Q.isEmpty())
        return {};
    return Q.field(0).value();
}

std::optional<std::vector<ParametroRegistro>> BuscaRegistroChave(const QString &Tabela,
                                                                 const QString &Campos,
                                                                 const QString &CampoChave,
                                                                 const QString &Condicao,
                                                                 const Value &Chave)
{
    Query Q(&DataBase());
    Q.setSql(textoBuscaChave(Tabela, Campos, CampoChave, Condicao));
    // Bound with its own type, unlike the text form in BuscaValorChave, so the value's type has to
    // be comparable with the key column.
    Q.setParam(QStringLiteral("1"), Chave);
    Q.open();
    if (Q.isEmpty())
        return std::nullopt;
    std::vector<ParametroRegistro> registro;
    registro.reserve(size_t(Q.fieldCount()));
    for (int i = 0; i < Q.fieldCount(); ++i)
        registro.push_back({Q.field(i).fieldName(), Q.field(i).value()});
    return registro;
}

// Zero means either an inactive entity or one that is not registered.
int EntidadeAtiva(double IdEntidade)
{
    Query Q(&DataBase());
    Q.setSql({QStringLiteral("select ativa from nuvra_ven.entidade "
                             "where id_entidade = :id_entidade")});
    Q.setParam(QStringLiteral("id_entidade"), Value(IdEntidade));
    Q.open();
    if (Q.isEmpty())
        return 0;
    return int(Q.fieldByName(QStringLiteral("ATIVA")).asInteger());
}

// Checks a password by logging in with it: Login is pointed at the host, port and database of the
// current connection, but with the given user. An empty name or password is refused without an
// attempt. After an attempt, Login is closed and its parameters are cleared on success and failure
// alike, so the caller must not pass a connection it still needs.
bool SenhaConferida(erp::db::Database &Login, const QString &Usuario, const QString &Senha)
{
    if (Usuario.isEmpty() || Senha.isEmpty())
        return false;
    Login.close();
    PGconn *sessao = DataBase().handle();
    Login.setParams({QStringLiteral("HOST=") + QString::fromUtf8(PQhost(sessao)),
                     QStringLiteral("PORT=") + QString::fromUtf8(PQport(sessao)),
                     QStringLiteral("SERVER NAME=") + QString::fromUtf8(PQdb(sessao)),
                     QStringLiteral("USER NAME=") + Usuario,
                     QStringLiteral("PASSWORD=") + Senha});
    bool conferida = false;
    try {
        Login.open();
        // A login that succeeds is not enough: a server set up to admit the user without a
        // password would accept any text. The password counts as checked only when the server
        // actually asked for one.
        conferida = PQconnectionUsedPassword(Login.handle()) == 1;
    } catch (...) {
        conferida = false;
    }
    Login.close();
    // the password does not stay in the component's parameters
    Login.setParams({});
    return conferida;
}

// Tells the user why a category is refused, so the caller only has to act on the result. Zero
// means no category was given and passes without a query; a category that is missing or inactive
// shows a message and returns false.
bool ValidaCategoriaPedido(double Categoria)
{
    if (Categoria == 0)
        return true;
    Query Q(&DataBase());
    Q.setSql({QStringLiteral("select ativa from nuvra_ven.categoria_pedido "
                             "where sequencial_categoria_pedido = :sequencial_categoria_pedido")});
    Q.setParam(QStringLiteral("sequencial_categoria_pedido"), Value(Categoria));
    Q.open();
    const QString atencao = QStringLiteral("Atenção");
    if (Q.isEmpty()) {
        erp::ui::dialogs().message(QStringLiteral("Categoria não cadastrada!"),
                                   atencao,
                                   erp::ui::Icon::Warning,
                                   {erp::ui::Result::Ok});
        return false;
    }
    if (Q.fieldByName(QStringLiteral("ATIVA")).asFloat() == 0) {
        erp::ui::dialogs().message(QStringLiteral("Atenção! Esta categoria está desativada!"),
                                   atencao,
                                   erp::ui::Icon::Error,
                                   {erp::ui::Result::Ok});
        return false;
    }
    return true;
}

double ProximoSequencial(const QString &Sequencia)
{
    return ProximoSequencial(DataBase(), Sequencia);
}

// Takes the next number through the given connection. A number drawn is not returned on rollback,
// so gaps are normal. The double holds whole numbers exactly up to 2^53.
double ProximoSequencial(erp::db::Database &Banco, const QString &Sequencia)
{
    const QString nome = Sequencia.trimmed();
    // Built in advance because both the name check and the catch below throw it. Whatever the
    // cause of a failure in the block, the caller sees this one message.
    const erp::Error naoExiste(QStringLiteral("Sequence ") + nome + QStringLiteral(" não existe!"));
    if (!IdentificadorValido(nome))
        throw naoExiste;
    try {
        Query Q(&Banco);
        Q.setSql({QStringLiteral("SELECT nextval(:SEQUENCIA::regclass) AS SEQUENCIAL")});
        Q.setParam(QStringLiteral("SEQUENCIA"), Value(nome));
        Q.open();
        return Q.fieldByName(QStringLiteral("SEQUENCIAL")).asFloat();
    } catch (...) {
        throw naoExiste;
    }
}

// Removes the whole set of values stored under Chave; values are added to such a set one at a time
// by InsereClausulaIn.
void LimpaClausulaIn(int Chave)
{
    Query Q(&DataBase());
    Q.setSql({QStringLiteral("DELETE FROM NUVRA.CLAUSULA_IN WHERE CHAVE = :Chave")});
    Q.setParam(QStringLiteral("Chave"), Value(Chave));
    Q.execSql();
}

void InsereClausulaIn(int Chave, const Value &Valor)
{
    QString coluna;
    // The value's type picks the column that receives it. For a whole number the pieces join to
    // "INSERT INTO NUVRA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS )", so each
    // fragment has to bring its closing parenthesis. Null and bytes have no column and raise an
    // error before anything is sent.
    switch (Valor.type()) {
    case Value::Type::Integer:
    case Value::Type::Real:
        coluna = QStringLiteral("NUMERO ) ");
        break;
    case Value::Type::DateTime:
        coluna = QStringLiteral("DATA )");
        break;
    case Value::Type::Text:
        coluna = QStringLiteral("CARACTER ) ");
        break;
    case Value::Type::Null:
    case Value::Type::Bytes:
        throw erp::Error(QStringLiteral("Tipo de dado inválido!"));
    }
    Query Q(&DataBase());
    Q.setSql({QStringLiteral("INSERT INTO NUVRA.CLAUSULA_IN ( CHAVE , "),
              coluna,
              QStringLiteral("VALUES ( :CHAVE , :DADOS )")});
    Q.setParam(QStringLiteral("CHAVE"), Value(Chave));
    // Bound as the value itself: numbers and dates never pass through locale text.
    Q.setParam(QStringLiteral("DADOS"), Valor);
    Q.execSql();
}

QString SubstituiTexto(const QString &Texto, const QString &Procurado, const QString &Novo)
{
    // QString::replace with an empty search text would insert the new text around each character:
    // "ab" with "X" would become "XaXbX".
    if (Procurado.isEmpty())
        return Texto;
    QString resultado = Texto;
    return resultado.replace(Procurado, Novo, Qt::CaseSensitive);
}

void SubstituiMarcadorSQL(Query &Query, const QString &Marcador, const QString &Texto)
{
    // Works line by line, so a marker spread over two lines is not found. Texto becomes part of
    // the statement as it stands; values belong in parameters.
    QStringList linhas = Query.sql();
    for (QString &linha : linhas)
        linha = SubstituiTexto(linha, Marcador, Texto);
    Query.setSql(linhas);
}

// Tells whether the current record holds changes worth saving. In Edit, the text of each value is
// compared with its old one, so changing 5 to 6 and back to 5 counts as unchanged. In Insert, the
// first field that is not null is enough, whoever filled it. Blobs are judged by their modified
// flag instead, which avoids comparing their contents.
bool RegistroAlterado(Query *Query)
{
    if (!Query || !Query->isActive())
        return false;
    const erp::db::DataSetState estado = Query->state();
    // A negative record number means there is no current record to compare. Insert is exempt
    // because its new record is judged by its contents.
    if (estado != erp::db::DataSetState::Insert && Query->recNo() < 0)
        return false;
    for (int i = 0; i < Query->fieldCount(); ++i) {
        const erp::db::Field &campo = Query->field(i);
        if (campo.isBlob()) {
            if (campo.modified())
                return true;
            continue;
        }
        if (estado == erp::db::DataSetState::Edit
            && campo.value().toString() != campo.oldValue().toString())
            return true;
        if (estado == erp::db::DataSetState::Insert && !campo.isNull())
            return true;
    }
    return false;
}

void HabilitaControles(QWidget *Pai, bool Habilita)
{
    if (!Pai)
        return;
    // Walks down through containers, which stay enabled themselves, and stops at each control it
    // recognises. Passing the same Habilita twice changes nothing further.
    for (QObject *objeto : Pai->children()) {
        auto *filho = qobject_cast<QWidget *>(objeto);
        if (!filho)
            continue;
        // The plain edits become read-only; the other editing controls (the numeric edit among
        // them) are disabled. A control is handled as a whole: its inner widgets are its business.
        auto *edit = qobject_cast<QLineEdit *>(filho);
        // Comparing the meta-objects singles out QLineEdit itself; a cast alone would also match
        // the classes derived from it, which belong to the branch below.
        if (edit && edit->metaObject() == &QLineEdit::staticMetaObject) {
            edit->setReadOnly(!Habilita);
        } else if (edit || qobject_cast<QTextEdit *>(filho) || qobject_cast<QPlainTextEdit *>(filho)
                   || qobject_cast<QAbstractButton *>(filho)
                   || qobject_cast<QAbstractSpinBox *>(filho) || qobject_cast<QComboBox *>(filho)
                   || ehGradeDaBiblioteca(filho) || filho->inherits("TcxRadioGroup")) {
            filho->setEnabled(Habilita);
        } else {
            HabilitaControles(filho, Habilita);
        }
    }
}

// Writes the state of the group's boxes as INI text and stores it per database user and window. A
// checked box named CkA becomes "[CkA]", then "Checked=True" and a blank line. The object name is
// the only link back to the box, so renaming one loses its saved state, and two boxes with the
// same name would share the first entry.
void SalvaPreferenciaUsuario(const QString &Form, QGroupBox *Grupo)
{
    QByteArray texto;
    percorreCaixas(Grupo, [&texto](QCheckBox *caixa) {
        texto += '[' + caixa->objectName().toUtf8() + "]\r\n";
        texto += caixa->isChecked() ? "Checked=True\r\n" : "Checked=False\r\n";
        texto += "\r\n";
    });
    // One statement, so the same user saving from two sessions at once updates rather than
    // colliding on the key.
    Query Q(&DataBase());
    // ON CONFLICT needs a unique constraint on USERNAME and FORM. The sequence advances even when
    // an existing row is updated, so gaps in the identifiers are expected.
    Q.setSql({QStringLiteral("INSERT INTO NUVRA.PREFERENCIA_USUARIO"),
              QStringLiteral("  (ID_PREFERENCIA_USUARIO, USERNAME, FORM, PREFERENCIA)"),
              QStringLiteral("VALUES (nextval('NUVRA.SQ_PREFERENCIA_USUARIO'), session_user, "
                             ":FORM, :PREFERENCIA)"),
              QStringLiteral("ON CONFLICT (USERNAME, FORM)"),
              QStringLiteral("DO UPDATE SET PREFERENCIA = EXCLUDED.PREFERENCIA")});
    Q.setParam(QStringLiteral("FORM"), Value(Form));
    Q.setParam(QStringLiteral("PREFERENCIA"), Value(texto));
    Q.execSql();
}

// Reads the saved text, leaves a copy in the temporary folder and then sets the boxes. Without a
// saved row the bytes stay empty: the copy is empty too and the boxes keep their current state.
void CarregaPreferenciaUsuario(const QString &Form, QGroupBox *Grupo)
{
    QByteArray bytes;
    {
        Query Q(&DataBase());
        Q.setSql({QStringLiteral("SELECT P.PREFERENCIA FROM NUVRA.PREFERENCIA_USUARIO P"),
                  QStringLiteral(" WHERE P.USERNAME = session_user AND P.FORM = :FORM")});
        Q.setParam(QStringLiteral("FORM"), Value(Form));
        Q.open();
        if (!Q.isEmpty())
            bytes = Q.fieldByName(QStringLiteral("PREFERENCIA")).value().toBytes();
    }

    // The file is a copy for whoever looks at it; the boxes are set from the bytes in hand, so a
    // file that cannot be written costs the user nothing.
    try {
        // The window's name never leaves the per-user folder.
        const QString arquivo = DiretorioTemporario() + QFileInfo(Form).fileName()
                                + QStringLiteral(".INI");
        // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
        // leaves an earlier copy intact.
        QSaveFile saida(arquivo);
        if (!saida.open(QIODevice::WriteOnly) || saida.write(bytes) != bytes.size()
            || !saida.commit()) {
            qWarning("Não foi possível gravar o arquivo %s: %s",
                     qUtf8Printable(arquivo),
                     qUtf8Printable(saida.errorString()));
        }
    } catch (const erp::Error &e) {
        qWarning("%s", qUtf8Printable(e.message()));
    }

    const TextoIni ini(bytes);
    percorreCaixas(Grupo, [&ini](QCheckBox *caixa) {
        // A box without an entry of its own, such as one added after the preferences were saved,
        // keeps its present state.
        const std::optional<QString> valor = ini.valor(caixa->objectName(),
                                                       QStringLiteral("Checked"));
        if (!valor)
            return;
        // An unreadable value leaves the box as it is.
        if (const std::optional<bool> marcado = textoParaBooleano(*valor))
            caixa->setChecked(*marcado);
    });
}

// Returns the user's private folder, creating it on first use, with a trailing slash so that
// callers can append a file name directly. It throws erp::Error when the folder cannot be created
// or belongs to someone else, so callers that can do without it must catch that.
QString DiretorioTemporario()
{
    // A temporary folder that does not exist reads as an empty path, which would put the folder
    // under the working folder: the system's own takes its place.
    QString base = QDir::tempPath();
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QStringLiteral("/tmp");
    const QString pasta = QDir(base).filePath(QStringLiteral("nuvra-") + usuarioSistema());
    const QByteArray caminho = QFile::encodeName(pasta);
    // An existing entry is normal from the second call on, so EEXIST is not an error here; the
    // checks below decide whether it can be used.
    if (mkdir(caminho.constData(), 0700) != 0 && errno != EEXIST) {
        throw erp::Error(QStringLiteral("Não foi possível criar a pasta %1: %2")
                             .arg(pasta, QString::fromLocal8Bit(std::strerror(errno))));
    }
    // The folder sits in a shared place: use it only when it is really ours and private.
    struct stat info
    {};
    // lstat does not follow a symbolic link, so a link under this name fails the directory test
    // instead of leading to another place.
    if (lstat(caminho.constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != geteuid()) {
        throw erp::Error(
            QStringLiteral("A pasta temporária %1 não pertence a este usuário.").arg(pasta));
    }
    // The mask covers the rights of group and others: a folder with mode 0755 gives 0055, which is
    // not zero, and is set back to 0700.
    if ((info.st_mode & 0077) != 0)
        chmod(caminho.constData(), 0700);
    return pasta + QLatin1Char('/');
}

// An empty result means that the user cancelled or declined to replace an existing file; callers
// treat both as nothing to do.
QString SelecionaArquivoExportacao()
{
    erp::ui::FileDialogOptions opcoes;
    opcoes.title = QStringLiteral("Exportar dados do grid");
    opcoes.filter = QStringLiteral("Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS");
    opcoes.defaultExtension = QStringLiteral("Null");
    const QString arquivo = erp::ui::dialogs().saveFileName(opcoes);
    if (arquivo.isEmpty())
        return {};
    if (QFileInfo::exists(arquivo)
        && erp::ui::messageDlg(QStringLiteral("Arquivo já existe. Deseja substituí-lo?"),
                               erp::ui::Icon::Confirmation,
                               {erp::ui::Result::Yes, erp::ui::Result::No})
               != erp::ui::Result::Yes)
        return {};
    return arquivo;
}

// Asks for the file, derives the format from its name and exports the visible columns. The view
// must have a model, since it is dereferenced at once. The closing message appears only if
// exportGrid returns without throwing.
void ExportaGridExcel(QAbstractItemView *Grid)
{
    const QString arquivo = SelecionaArquivoExportacao();
    if (arquivo.isEmpty())
        return;
    const erp::exporting::ExportFormat formato = erp::exporting::exportFormatOf(arquivo);
    const QAbstractItemModel &modelo = *Grid->model();
    std::vector<erp::exporting::ExportColumn> colunas;
    auto *tabela = qobject_cast<QTableView *>(Grid);
    for (const erp::exporting::ExportColumn &coluna : erp::exporting::allColumns(modelo)) {
        // Only a QTableView can be asked here whether a column is hidden; for other views the cast
        // gives null and each column is exported.
        if (!tabela || !tabela->isColumnHidden(coluna.modelColumn))
            colunas.push_back(coluna);
    }
    erp::exporting::exportGrid(arquivo, formato, modelo, colunas);
    erp::ui::messageDlg(QStringLiteral("Exportação do grid concluída."),
                        erp::ui::Icon::Information,
                        {erp::ui::Result::Ok});
}

// Scales, rounds and scales back. Ties go to the even neighbour: 0.125 with two places becomes
// 12.5, then 12, giving 0.12, while 0.375 becomes 37.5, then 38, giving 0.38. Many decimal
// fractions have no exact binary form, so an apparent tie may fall to either side.
double ArredondaDecimais(double Valor, int Casas)
{
    const double potencia = std::pow(10.0, Casas);
    // nearbyint follows the current rounding mode: to nearest, ties to the even neighbour.
    return std::nearbyint(Valor * potencia) / potencia;
}

qint64 ArredondaMoeda(double Valor)
{
    // The value as a currency amount first (four decimals), as the routine always received it.
    const qint64 unidades = qint64(std::nearbyint(Valor * 10000.0));
    const qint64 inteiro = unidades / 10000;
    const qint64 fracao = unidades % 10000; // negative for negative amounts: truncated
    // Half a unit or more rounds a positive amount up: 2.5 gives 2 with 5000 left, hence 3. For
    // -2.7 the remainder is -7000, which does not reach 5000, so the result is -2.
    return fracao >= 5000 ? inteiro + 1 : inteiro;
}

// Both alternatives are evaluated before the call, so neither may rely on the condition to be
// valid.
Value IIfVariant(bool Condicao, const Value &SeVerdadeiro, const Value &SeFalso)
{
    return Condicao ? SeVerdadeiro : SeFalso;
}

QString SomenteNumeros(const QString &Texto)
{
    QString numeros;
    for (const QChar c : Texto) {
        // Compares with the ASCII range because QChar::isDigit would also accept digits of other
        // scripts. "12.345-6" becomes "123456".
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            numeros += c;
    }
    return numeros;
}

// Gives midnight at the start of the month, in local time whatever the time zone setting of Data.
// An invalid date gives an invalid result.
QDateTime PrimeiroDiaMes(const QDateTime &Data)
{
    return QDateTime(QDate(Data.date().year(), Data.date().month(), 1), QTime(0, 0));
}
