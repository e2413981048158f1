// The choice of a CSV file's character encoding.
import type { CsvEncoding } from '../../output/list_export';
import { SelectBox } from '../ui/SelectBox';

export interface CsvEncodingSelectProps {
  id: string;
  value: CsvEncoding;
  onChange: (value: CsvEncoding) => void;
  disabled?: boolean;
}

export function CsvEncodingSelect({ id, value, onChange, disabled }: CsvEncodingSelectProps) {
  return (
    <span className="inline-flex items-center gap-2 text-sm">
      <label htmlFor={id} className="text-gray-700">
        CSVの文字コード
      </label>
      <SelectBox
        id={id}
        value={value}
        disabled={disabled}
        onChange={(e) => onChange(e.target.value === 'shift_jis' ? 'shift_jis' : 'utf-8')}
        className="rounded-md border border-gray-300 bg-white px-2 py-1 text-sm"
      >
        <option value="utf-8">UTF-8（Excel 向け・既定）</option>
        <option value="shift_jis">Shift_JIS</option>
      </SelectBox>
    </span>
  );
}
