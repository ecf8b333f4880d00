#pragma once

#include <QString>

#include <utility>
#include <vector>

// The mapping between the columns of a receivable title's datasets and the fields of the bank-slip
// registration API: which column feeds which API field, and with which JSON type. Five global
// lists, built when the module loads and freed when it unloads.

/// The JSON type of an API field.
enum class TJSONTipoCampo {
    tpString,
    tpNumeric,
    tpInteger,
    tpBoolean,
    tpDate,
    tpDateTime,
    tpMoney
};

/// One mapping: a dataset column, the API field it feeds and the field's JSON type.
class TDeDadosParaJSON
{
public:
    TDeDadosParaJSON(const QString &ANomeColunaDataSet,
                     const QString &ANomeColunaAPI,
                     TJSONTipoCampo ATipoDoCampoJSon);
    ~TDeDadosParaJSON();
    TDeDadosParaJSON(const TDeDadosParaJSON &) = delete;
    TDeDadosParaJSON &operator=(const TDeDadosParaJSON &) = delete;

    QString NomeColunaDataSet() const { return FNomeColunaDataSet; }
    void SetNomeColunaDataSet(const QString &Value) { FNomeColunaDataSet = Value; }
    QString NomeColunaAPI() const { return FNomeColunaAPI; }
    void SetNomeColunaAPI(const QString &Value) { FNomeColunaAPI = Value; }
    TJSONTipoCampo TipoDoCampoJSON() const { return FTipoDoCampoJSON; }
    void SetTipoDoCampoJSON(TJSONTipoCampo Value) { FTipoDoCampoJSON = Value; }

    /// How many mapping objects are alive (what unloading must bring back to where it was).
    static int instancias();

private:
    QString FNomeColunaDataSet;
    QString FNomeColunaAPI;
    TJSONTipoCampo FTipoDoCampoJSON;
};

/// A string list whose entries pair a key with a mapping object. The list does not own the
/// objects; keys may repeat.
class TListaCampos
{
public:
    void AddObject(const QString &S, TDeDadosParaJSON *AObject); // not owned
    int Count() const { return static_cast<int>(FItens.size()); }
    QString Strings(int Index) const { return FItens.at(Index).first; }
    TDeDadosParaJSON *Objects(int Index) const { return FItens.at(Index).second; }
    /// The first entry whose key equals S, ignoring case; -1 when none.
    int IndexOf(const QString &S) const;

private:
    std::vector<std::pair<QString, TDeDadosParaJSON *>> FItens;
};

/// The title (bank slip) fields; the key is the dataset column.
extern TListaCampos *ListaCamposTitulo;
/// The print type of the slip.
extern TListaCampos *ListaCamposImpressao;
/// The beneficiary's fields; the key is the API field, the object carries only the type.
extern TListaCampos *ListaCamposCedente;
/// The bank account's fields, keyed like ListaCamposCedente.
extern TListaCampos *ListaCamposConta;
/// The collection agreement's fields, keyed like ListaCamposCedente.
extern TListaCampos *ListaCamposConvenio;

/// Builds the five lists, in their order; does nothing when they exist (load).
void CriaListaCampos();
/// Frees every list's objects and then the list, in the same order, and clears the variables
/// (unload). Does nothing when they are gone.
void LiberaListaCampos();
