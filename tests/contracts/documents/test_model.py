"""The NF-e, CT-e and MDF-e models against their contracts' figures, and the refusals of the
operations and order checks."""

import glob
import os
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..', '..'))
sys.path.insert(0, os.path.join(ROOT, 'contracts', 'generator'))

import datacontract  # noqa: E402
import servicecontract  # noqa: E402

DOCS = os.path.join(ROOT, 'contracts', 'documents', 'model')
USES = sorted(glob.glob(os.path.join(ROOT, 'contracts', 'loads', 'model', '*.model')))
MODELS = sorted(glob.glob(os.path.join(DOCS, '*', '*.model')))
UNITS = [(os.path.join(DOCS, d, i), os.path.join(DOCS, d, i + '.order'))
         for d, i in (('nfe', 'INFe'), ('cte', 'ICTe'), ('mdfe', 'IMDFe'))]


def part_files(folder, only=None, leave=None):
    files = sorted(glob.glob(os.path.join(DOCS, folder, '*.model')))
    if only:
        files = [f for f in files if os.path.basename(f) == only]
    if leave:
        files = [f for f in files if os.path.basename(f) != leave]
    return files


class Figures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.model, units = servicecontract.load(MODELS, USES, UNITS)
        cls.units = {u.interface.name: u for u in units}

    def test_each_parts_own_types(self):
        # records, elements, optional+nillable, optional, enumerations, literals, arrays, envelopes
        parts = {
            'NF-e': (part_files('nfe'), (6, 27, 19, 8, 3, 8, 5, 9)),
            'CT-e operations': (part_files('cte', only='TipoDocumentoRetorno.model'),
                                (0, 0, 0, 0, 1, 4, 0, 0)),
            'CT-e records': (part_files('cte', leave='TipoDocumentoRetorno.model'),
                             (20, 153, 97, 56, 9, 48, 10, 16)),
            'MDF-e': (part_files('mdfe'), (5, 36, 27, 9, 1, 3, 4, 5)),
        }
        keys = ('records', 'elements', 'optional_nillable', 'optional', 'enums', 'literals',
                'arrays', 'envelopes')
        for part, (files, expected) in parts.items():
            with self.subTest(part=part):
                figures = servicecontract.model_tallies(self.model, files)
                self.assertEqual(tuple(figures[k] for k in keys), expected)

    def test_interfaces(self):
        # operations, registered parameters by kind, unregistered parameters by kind,
        # interface registrations
        expected = {
            'INFe': (34, {'string': 20, 'dateTime': 1, 'stream': 4, 'record': 14, 'array': 9},
                     {'int': 27, 'decimal': 1}, 3 + 34 + 48 + 34),
            'ICTe': (42, {'string': 37, 'enum': 12, 'record': 15, 'array': 3, 'stream': 1},
                     {'int': 44, 'decimal': 3}, 155),
            'IMDFe': (11, {'string': 8, 'enum': 6, 'record': 2, 'stream': 1},
                      {'int': 12, 'dateTime': 1}, 42),
        }
        for name, (operations, registered, unregistered, calls) in expected.items():
            with self.subTest(interface=name):
                figures = servicecontract.interface_tallies(self.units[name].interface)
                self.assertEqual(figures['operations'], operations)
                self.assertEqual(figures['registered_by_kind'], registered)
                self.assertEqual(figures['unregistered_by_kind'], unregistered)
                self.assertEqual(figures['registrations'], calls)

    def test_type_registrations(self):
        # Per procedure: arrays, enumerations, record and element classes, item names; then types
        # and registrations in all, item names, element classes placed later.
        def proc(p):
            return (p['arrays'], p['enums'], p['records'] + p['elements'], p['items'])
        expected = {
            'INFe': ([(15, 24, 61, 7), (8, 25, 67, 6), (7, 1, 46, 19)], (167, 286, 32, 13),
                     (87, 50, 30)),
            'ICTe': (None, (230, 402, 53, 28), (119, 62, 49)),
            'IMDFe': ([(17, 32, 94, 21)], (96, 164, 21, 8), (47, 32, 17)),
        }
        for name, (procedures, totals, kinds) in expected.items():
            with self.subTest(unit=name):
                figures = servicecontract.order_tallies(self.units[name].order)
                if procedures:
                    self.assertEqual([proc(p) for p in figures['procedures']], procedures)
                total = figures['total']
                self.assertEqual((total['types'], total['registrations'], total['items'],
                                  figures['later_elements']), totals)
                self.assertEqual((total['records'], total['enums'], total['arrays']), kinds)

    def test_cte_steps_types_and_registrations(self):
        figures = servicecontract.order_tallies(self.units['ICTe'].order)
        self.assertEqual([(p['types'], p['registrations']) for p in figures['procedures']],
                         [(83, 108), (68, 109), (59, 127), (20, 58)])

    def test_nfe_procedures_anchors(self):
        calls = servicecontract.registration_calls(self.units['INFe'].order)
        first, second, _ = calls
        self.assertEqual((first[-1][0], first[-1][1].contract_name), ('record', 'CanhotoNotaFiscal'))
        self.assertEqual((second[0][0], second[0][1].contract_name), ('element', 'CanhotoNotaFiscal'))
        in_first = {d.contract_name for _, d, _ in first}
        in_second = {d.contract_name for _, d, _ in second}
        self.assertTrue({'StreamBody', 'ArrayOfstring', 'StatusNfe', 'TipoCompraValePedagio',
                         'DadosNotaFiscal', 'RetornoOfCanhotoNotaFiscal6G1AQy_Sx'} <= in_first)
        self.assertTrue({'MDFe.ValePedagio', 'CanhotoAvulso', 'TipoNotaFiscalIntegrada',
                         'TokenNF', 'NotaFiscalChave'} <= in_second)

    def test_misspellings_kept(self):
        fields = {(r.contract_name, f.name) for r in self.model.records for f in r.fields}
        self.assertIn(('RetornoIntegracaoPagamento', 'ProtolocoIntegracao'), fields)
        self.assertIn(('DadosAverbacao', 'NummeroBooking'), fields)
        self.assertIn(('DadosAverbacao', 'tentativasIntegracao'), fields)
        enums = {e.contract_name: e.literals for e in self.model.enums}
        self.assertEqual(enums['SituacaoFatura'][0], 'EmAntamento')
        self.assertEqual(enums['StatusTitulo'][2], 'Atrazada')
        parameters = {p.name for op in self.units['ICTe'].interface.operations
                      for p in op.parameters}
        self.assertIn('valorCTeSustituicao', parameters)

    def test_shared_types_declared_once(self):
        own = [d for d in self.model.types() if not d.used]
        shared = {(d.namespace, d.xml) for d in self.model.types() if d.used}
        self.assertFalse({(d.namespace, d.xml) for d in own} & shared)


class Refusals(unittest.TestCase):
    def check(self, operations, order='procedure 1\n', models=()):
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for name, text in (('ops', operations), ('order', order)) + tuple(models):
                path = os.path.join(folder, name)
                with open(path, 'w', encoding='utf-8') as stream:
                    stream.write(textwrap.dedent(text))
                paths.append(path)
            with self.assertRaises(datacontract.ModelError) as raised:
                servicecontract.load(MODELS + paths[2:], USES, [(paths[0], paths[1])])
            return str(raised.exception)

    def test_bad_operations_and_orders(self):
        cases = [
            ('interface I\noperation A result RetornoOfboolean\n    x  string\n', None,
             'always registered'),
            ('interface I\noperation A result RetornoOfboolean\n    x  int  [nillable]\n'
             '    p  WebService.Carga.Protocolos  [Dominio.ObjetosDeValor.WebService.Carga]\n',
             None, 'calls for'),
            ('interface I\noperation A result Pessoa\n', None, 'no envelope'),
            ('interface I\noperation A result RetornoOfboolean\n    x  ArrayOfNotaFiscal  '
             '[Dominio.ObjetosDeValor.Embarcador.NFe, nillable, items NotaFiscal]\n', None,
             'names 3 types'),
            ('interface I\noperation A result RetornoOfboolean\n    x  Nada  [nillable]\n', None,
             'undefined type "Nada"'),
            ('interface I\noperation A result RetornoOfboolean\n',
             'procedure 1\n    record  RetornoOfboolean\n    record  RetornoOfboolean\n',
             'registered twice'),
            ('interface I\noperation A result RetornoOfboolean\n',
             'procedure 1\n    element RetornoOfboolean\n    record  RetornoOfboolean\n',
             'before its record class'),
            ('interface I\noperation A result RetornoOfboolean\n',
             'procedure 1\n    enum    RetornoOfboolean\n', 'not a enum'),
            ('interface I\noperation A result RetornoOfint\n',
             'procedure 1\n    record  RetornoOfboolean\n',
             'missing RetornoOfint; not carried RetornoOfboolean'),
            ('interface I\noperation A result RetornoOfboolean\n',
             'procedure 2\n', 'expected "procedure 1"'),
        ]
        for operations, order, message in cases:
            with self.subTest(message=message):
                self.assertIn(message, self.check(operations, order or 'procedure 1\n'))

    def test_a_step_in_a_document_model(self):
        model = ('m.model', 'namespace Dominio.Teste\n\nenum E step 1\n    A\n')
        self.assertIn('unknown word "step"',
                      self.check('interface I\n', models=[model]))


if __name__ == '__main__':
    unittest.main()
