// The project's own lists (workers assigned, their companies and
// qualifications) written as CSV or Excel, with the same columns as the
// settings-and-data page's list export.
import { useId, useState } from 'react';
import { Download, LoaderCircle } from 'lucide-react';
import { describeError } from '../../core/errors';
import { useBusyLabel } from '../../core/exclusive';
import { exportList, type CsvEncoding, type ListType } from '../../output/list_export';
import { CsvEncodingSelect } from '../data_tools/CsvEncodingSelect';
import { useCsvConfirm } from '../data_tools/CsvConfirm';
import { action } from '../ui/buttons';
import { useToast } from '../ui/Toast';
import { SelectBox } from '../ui/SelectBox';
import { ui } from '../../core/terminology';

const LISTS: readonly { value: ListType; label: string }[] = [
  { value: 'workers', label: '作業員' },
  { value: 'companies', label: '会社' },
  { value: 'qualifications', label: '資格' },
];

const SELECT = 'rounded-md border border-gray-300 bg-white px-2 py-1 text-sm';

export function RosterExportPanel({ projectId }: { projectId: number }) {
  const id = useId();
  const { toast } = useToast();
  const busy = useBusyLabel();
  const csv = useCsvConfirm();
  const [list, setList] = useState<ListType>('workers');
  const [format, setFormat] = useState<'csv' | 'xlsx'>('csv');
  const [encoding, setEncoding] = useState<CsvEncoding>('utf-8');
  const [running, setRunning] = useState(false);

  const run = async () => {
    if (running) return;
    setRunning(true);
    try {
      const path = await exportList(list, format, { projectId, encoding, confirmLoss: csv.confirmLoss });
      if (path !== null) toast(ui`工事の名簿データを出力しました（${path}）`, 'success');
    } catch (e) {
      toast(ui`名簿の出力に失敗しました: ${describeError(e)}`, 'error');
    } finally {
      setRunning(false);
    }
  };

  return (
    <section className="space-y-2 rounded-lg border border-gray-200 bg-white p-4" aria-labelledby={`${id}-h`} data-roster-export>
      <h3 id={`${id}-h`} className="text-base font-bold text-gray-900">
        工事の名簿データ出力
      </h3>
      <p className="text-sm text-gray-700">
        この工事に割り当てた作業員（退職者を含む）・会社・その作業員の資格を、一覧ごとに保存します。列は設定とデータの一覧出力と同じです。
      </p>
      <div className="flex flex-wrap items-center gap-3">
        <span className="inline-flex items-center gap-2 text-sm">
          <label htmlFor={`${id}-list`} className="text-gray-700">
            出す一覧
          </label>
          <SelectBox id={`${id}-list`} className={SELECT} value={list} onChange={(e) => setList(e.target.value as ListType)} disabled={running}>
            {LISTS.map((l) => (
              <option key={l.value} value={l.value}>
                {l.label}
              </option>
            ))}
          </SelectBox>
        </span>
        <span className="inline-flex items-center gap-2 text-sm">
          <label htmlFor={`${id}-format`} className="text-gray-700">
            形式
          </label>
          <SelectBox
            id={`${id}-format`}
            className={SELECT}
            value={format}
            onChange={(e) => setFormat(e.target.value === 'xlsx' ? 'xlsx' : 'csv')}
            disabled={running}
          >
            <option value="csv">CSV</option>
            <option value="xlsx">Excel</option>
          </SelectBox>
        </span>
        {format === 'csv' && <CsvEncodingSelect id={`${id}-enc`} value={encoding} onChange={setEncoding} disabled={running} />}
        <button type="button" {...action('secondary')} onClick={() => void run()} disabled={running || busy !== null}>
          {running ? <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden /> : <Download className="h-4 w-4" aria-hidden />}
          名簿を出力
        </button>
      </div>
      {csv.dialog}
    </section>
  );
}
