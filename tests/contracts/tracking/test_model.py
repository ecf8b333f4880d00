"""The trip-monitoring model against the contract's own figures, and what the generator refuses in a
service's own namespace."""

import collections
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..', '..'))
sys.path.insert(0, os.path.join(ROOT, 'contracts', 'generator'))

import datacontract  # noqa: E402

MODEL = os.path.join(ROOT, 'contracts', 'tracking', 'model', 'Service.model')

# The service's 51 type registrations, in order: what, contract_name name, under an external name.
ORDER = [
    ('record', 'sgrRetornaReservasClienteResult', True), ('record', 'ReturnDataset', False),
    ('record', 'Edicao.ReturnDataset', True), ('array', 'ArrayOfEntrega', False),
    ('array', 'ArrayOfTable1', False), ('record', 'sgrRetornaReservasCliente', False),
    ('element', 'sgrRetornaReservasClienteResult', False),
    ('array', 'ArrayOfDestinatarioProgramacao', False),
    ('record', 'sgrAdicionarProgramacaoResult', False), ('record', 'Ravex.Retorno', True),
    ('element', 'Ravex.Retorno', False), ('record', 'Table1', False),
    ('record', 'sgrCancelaProgramacaoResult', True),
    ('element', 'sgrCancelaProgramacaoResult', False),
    ('record', 'sgrEditarProgramacaoResult', False), ('record', 'programacao', False),
    ('record', 'DestinatarioProgramacao', False), ('record', 'Ravex.Viagem', False),
    ('array', 'ArrayOfAnomalia', True), ('array', 'Http.ArrayOfAnomalia', False),
    ('array', 'ArrayOfItemAnomalia', False), ('record', 'Anomalia', False),
    ('record', 'CoordenadaRoteiro', False), ('record', 'Indicadores', False),
    ('array', 'ArrayOfCoordenadaRoteiro', False), ('record', 'RoteiroViagem', False),
    ('array', 'ArrayOfEntregaPlanejada', False), ('record', 'ViagemPlanejada', False),
    ('record', 'EntregaPlanejada', False), ('record', 'StatusVeiculo', True),
    ('element', 'StatusVeiculo', False), ('record', 'ItemAnomalia', False),
    ('array', 'ArrayOfNotaEntregue', True), ('array', 'Http.ArrayOfNotaEntregue', False),
    ('record', 'NotaEntregue', False), ('array', 'ArrayOfIndicadores', False),
    ('record', 'Ravex.Pessoa', False), ('record', 'Ravex.Motorista', False),
    ('record', 'Item', False), ('array', 'Ravex.ArrayOfNotaFiscal', False),
    ('record', 'Entrega', False), ('array', 'ArrayOfItem', False),
    ('record', 'Ravex.NotaFiscal', False), ('array', 'ArrayOfItemDevolucao', False),
    ('record', 'RetornoDevolucao', False), ('record', 'ItemDevolucao', False),
    ('array', 'ArrayOfRetornoDevolucao', True), ('array', 'Http.ArrayOfRetornoDevolucao', False),
    ('record', 'Ravex.Cliente', False), ('record', 'Transportadora', False),
    ('record', 'Ravex.Produto', False),
]


def load(text):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, 'Service.model')
        with open(path, 'w', encoding='utf-8') as stream:
            stream.write(text)
        return datacontract.load([path])


class Figures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.model = datacontract.load([MODEL])
        # The elements of the 30 record types: the second class of a name adds none.
        first = {}
        for r in cls.model.records:
            first.setdefault(r.xml, r)
        cls.fields = [f for r in first.values() for f in r.fields]

    def test_records_elements_and_arrays(self):
        self.assertEqual(len({r.xml for r in self.model.records}), 30)
        self.assertEqual(len(self.model.records), 31)
        self.assertEqual(len(self.fields), 345)
        self.assertEqual(len({a.xml for a in self.model.arrays}), 13)
        self.assertEqual(len(self.model.arrays), 16)
        twice = collections.Counter(a.xml for a in self.model.arrays)
        self.assertEqual(sorted(x for x, n in twice.items() if n == 2),
                         ['ArrayOfAnomalia', 'ArrayOfNotaEntregue', 'ArrayOfRetornoDevolucao'])
        self.assertEqual(sorted(r.contract_name for r in self.model.records if r.has_element),
                         ['Ravex.Retorno', 'StatusVeiculo', 'sgrCancelaProgramacaoResult',
                          'sgrRetornaReservasClienteResult'])

    def test_flags_and_kinds(self):
        flags = collections.Counter(' '.join(f.flags) or '-' for f in self.fields)
        self.assertEqual(flags, {'optional': 200, '-': 93, 'nillable': 51, 'reference': 1})
        kinds = collections.Counter(f.kind for f in self.fields)
        self.assertEqual(kinds, {'string': 188, 'int': 52, 'decimal': 50, 'dateTime': 32,
                                 'boolean': 7, 'short': 2, 'unsignedByte': 1, 'record': 3,
                                 'array': 9, 'xmlDocument': 1})
        # Every string, array and record is optional; every other value plain or nillable.
        for f in self.fields:
            self.assertEqual(f.optional, f.kind in ('string', 'array', 'record'), f.name)

    def test_item_names(self):
        named = sorted((r.contract_name, f.name, f.item_name) for r in self.model.records
                       for f in r.fields if f.kind == 'array' and f.item_name)
        self.assertEqual(named, [
            ('Anomalia', 'ItensDevolvidos', 'ItemAnomalia'),
            ('RetornoDevolucao', 'ItensDevolvidos', 'ItemDevolucao'),
            ('RoteiroViagem', 'Coordenadas', 'CoordenadaRoteiro'),
            ('ViagemPlanejada', 'Entregas', 'EntregaPlanejada'),
            ('programacao', 'destinatarios', 'DestinatarioProgramacao'),
            ('sgrRetornaReservasCliente', 'Table', 'Table1'),
        ])
        unnamed = sorted((r.contract_name, f.name) for r in self.model.records
                         for f in r.fields if f.kind == 'array' and not f.item_name)
        self.assertEqual(unnamed, [('Entrega', 'NotasFiscais'), ('Ravex.NotaFiscal', 'Itens'),
                                   ('Ravex.Viagem', 'Entregas')])

    def test_registration_order_and_names(self):
        order = [(what, decl.contract_name, decl.external if what != 'element' else False)
                 for what, decl in self.model.order]
        self.assertEqual(order, ORDER)
        names = {decl.contract_name: (decl.internal, decl.xml) for what, decl in self.model.order
                 if what != 'element'}
        self.assertEqual(names['Ravex.Retorno'], ('Retorno2', 'Retorno'))
        self.assertEqual(names['Edicao.ReturnDataset'], ('ReturnDataset2', 'ReturnDataset'))
        self.assertEqual(names['ReturnDataset'], ('ReturnDataset', 'ReturnDataset'))
        self.assertEqual(names['Http.ArrayOfAnomalia'], ('ArrayOfAnomalia', 'ArrayOfAnomalia'))

    def test_declared_order_and_names_kept(self):
        viagem = self.model.by_spec['Ravex.Viagem']
        self.assertEqual([f.name for f in viagem.fields[:3]],
                         ['Identificador', 'EstimativaInicio', 'EstimativaFim'])
        table = [f.name for f in self.model.by_spec['Table1'].fields]
        self.assertEqual([n for n in table if n.startswith('NRCONTROLEPROGRAMACAO')],
                         ['NRCONTROLEPROGRAMACAO%d' % k for k in (1, 2, 3, 4, 6)])
        self.assertIn('Orderm', [f.name for f in self.model.by_spec['CoordenadaRoteiro'].fields])
        self.assertIn('CubagemDevolida',
                      [f.name for f in self.model.by_spec['ItemDevolucao'].fields])
        sequencia = {r.contract_name: f.kind for r in self.model.records for f in r.fields
                     if f.name == 'Sequencia'}
        self.assertEqual(sequencia, {'Item': 'unsignedByte', 'Entrega': 'short',
                                     'Ravex.NotaFiscal': 'short', 'EntregaPlanejada': 'int'})


class Refusals(unittest.TestCase):
    CASES = [
        ('a second declaration of another shape',
         'record A\n    x  int  -\nrecord B xml A\n    y  int  -\n', 'declared twice'),
        ('an element class of no record',
         'element A\n', 'no record above'),
        ('two element classes',
         'record A\n    x  int  -\nelement A\nelement A\n', 'a second element class'),
        ('a reference that is no document',
         'record A\n    x  int  reference\n', 'only an XML document'),
        ('a document that is no reference',
         'record A\n    x  xmlDocument  -\n', 'only an XML document'),
        ('an array of an undeclared item',
         'array ArrayOfB of B\n', 'undefined type "B"'),
        ('items named otherwise',
         'record B\n    x  int  -\narray ArrayOfB of B items C\n', 'is not ArrayOfB'),
        ('a field of an undeclared array',
         'record A\n    x  array ArrayOfA of A  optional\n', 'undefined type "ArrayOfA"'),
        ('a step',
         'record A step 1\n    x  int  -\n', 'unknown word "step"'),
    ]

    def test_each_fault_names_its_line(self):
        for name, body, message in self.CASES:
            with self.subTest(name):
                with self.assertRaises(datacontract.ModelError) as raised:
                    load('namespace service\n' + body)
                self.assertIn(message, str(raised.exception))

    def test_fields_keep_any_order_and_two_same_types_share_a_name(self):
        model = load('namespace service\nrecord A\n    b  int  -\n    a  string  optional\n'
                     'array ArrayOfA of A external\narray Http.ArrayOfA of A\n')
        self.assertEqual([f.name for f in model.records[0].fields], ['b', 'a'])
        self.assertEqual([(a.internal, a.xml) for a in model.arrays],
                         [('ArrayOfA2', 'ArrayOfA'), ('ArrayOfA', 'ArrayOfA')])


if __name__ == '__main__':
    unittest.main()
