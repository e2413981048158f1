// How the tiers are entered: prime, a first-tier company and its own subcontractor.
interface TierCard {
  tier: string;
  name: string;
  parent: string;
  amount: string;
  note?: string;
  indent: string;
}

const CARDS: readonly TierCard[] = [
  { tier: '元請', name: '自社（元請）', parent: 'なし（空欄）', amount: '空欄でよい（工事の契約金額を使います）', indent: '' },
  { tier: '1次', name: 'A社', parent: '元請', amount: '元請との契約金額', note: '1次の金額を合計して、施工体制台帳が必要かを判定します', indent: 'ml-6' },
  {
    tier: '2次',
    name: 'B社（A社の下請）',
    parent: 'A社',
    amount: 'A社との契約金額',
    note: '元請の合計には入りません（再下請負通知書の金額に使います）',
    indent: 'ml-12',
  },
];

export function StructureExampleDiagram() {
  return (
    <ol className="space-y-2" data-diagram="structure-example">
      {CARDS.map((c) => (
        <li key={c.tier} className={`${c.indent} max-w-md rounded-lg border border-gray-200 bg-white p-2 text-xs`}>
          <p className="flex items-center gap-2">
            <span className="rounded bg-green-700 px-1.5 py-0.5 font-bold text-white">{c.tier}</span>
            <span className="text-sm font-bold text-gray-900">{c.name}</span>
          </p>
          <p className="mt-1 text-gray-700">上位会社：{c.parent}</p>
          <p className="text-gray-700">請負金額：{c.amount}</p>
          {c.note && <p className="mt-1 text-amber-800">{c.note}</p>}
        </li>
      ))}
    </ol>
  );
}
