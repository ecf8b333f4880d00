#pragma once

#include "core/Value.h"
#include "db/Query.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QWidget;
class QGroupBox;
class QAbstractItemView;

// The module's shared database and interface routines. Database routines run on "Data_Base",
// never start, commit or roll back a transaction, and free their query on every path.

/// The hand-over rows as parameter lines ("NAME=VALUE"); deletes them.
QString ParametrosSessaoBDE();

/// The session user.
QString UsuarioBanco();
int CodigoUsuarioBanco();
/// The server's date and time (the test clock override, when set, answers instead).
QDateTime DataServidor();
/// The session's current company.
erp::Value EmpresaAtual();
/// "<Todas>" for Codigo <= 0; else the company name upper-cased for a to z only.
QString BuscaRazaoSocial(double Codigo);
/// The current company's logo; a null image when missing or on any error.
QImage LogotipoEmpresa();
/// One column of the settings row; Coluna must be a plain identifier.
erp::Value BuscaConfig(const QString &Coluna);
/// First column of the first row of `SELECT Campo FROM Tabela WHERE CampoChave = :1 [AND (Condicao)]`.
/// Names must be plain identifiers (Campo may be a column list for BuscaRegistroChave); Condicao is
/// the caller's code, never user input.
erp::Value BuscaValorChave(const QString &Tabela,
                           const QString &Campo,
                           const QString &CampoChave,
                           const QString &Condicao,
                           const erp::Value &Chave);

/// One named value of a record found by key.
struct ParametroRegistro
{
    QString name;
    erp::Value value; ///< the column's value; its text form is empty for null
};
/// The row found by key as named values in column order; nullopt when no row.
std::optional<std::vector<ParametroRegistro>> BuscaRegistroChave(const QString &Tabela,
                                                                 const QString &Campos,
                                                                 const QString &CampoChave,
                                                                 const QString &Condicao,
                                                                 const erp::Value &Chave);
int EntidadeAtiva(double IdEntidade);
/// Opens `Login` as `Usuario` with `Senha` on the server and database the module works on, and
/// answers whether the server accepted the login by checking that password (a login it let in
/// without asking for one does not count). The connection is closed again on every path; a
/// failure to connect answers false.
bool SenhaConferida(erp::db::Database &Login, const QString &Usuario, const QString &Senha);
bool ValidaCategoriaPedido(double Categoria);

/// Next value of a sequence; any failure becomes "Sequence <name> não existe!".
double ProximoSequencial(const QString &Sequencia);
/// ProximoSequencial on another database than "Data_Base".
double ProximoSequencial(erp::db::Database &Banco, const QString &Sequencia);
void LimpaClausulaIn(int Chave);
/// Inserts one IN-list value: numbers into NUMERO, date-times into DATA, text into CARACTER,
/// bound with their own types; any other value raises "Tipo de dado inválido!".
void InsereClausulaIn(int Chave, const erp::Value &Valor);

QString SubstituiTexto(const QString &Texto, const QString &Procurado, const QString &Novo);
/// Replaces the marker on every line of the query's text.
void SubstituiMarcadorSQL(erp::db::Query &Query, const QString &Marcador, const QString &Texto);

/// True when the current record has a change not yet posted (or a modified large object).
bool RegistroAlterado(erp::db::Query *Query);
void HabilitaControles(QWidget *Pai, bool Habilita);

void SalvaPreferenciaUsuario(const QString &Form, QGroupBox *Grupo);
void CarregaPreferenciaUsuario(const QString &Form, QGroupBox *Grupo);

/// The per-user temporary folder, ending with a slash.
QString DiretorioTemporario();
/// Asks for the export file; empty when cancelled or the user declines to overwrite.
QString SelecionaArquivoExportacao();
/// Exports a grid (every row, groups expanded) to the XLS or XLSX file the user picks.
void ExportaGridExcel(QAbstractItemView *Grid);

double ArredondaDecimais(double Valor, int Casas);
qint64 ArredondaMoeda(double Valor);
erp::Value IIfVariant(bool Condicao, const erp::Value &SeVerdadeiro, const erp::Value &SeFalso);
QString SomenteNumeros(const QString &Texto);
QDateTime PrimeiroDiaMes(const QDateTime &Data);

/// True when the text is a plain SQL identifier, optionally schema-qualified ("a", "s.t").
bool IdentificadorValido(const QString &nome);
