// The three questions about a project's conditions, asked by the project form
// and by the project's requests tab.
import { useEffect, useState } from 'react';
import { TriangleAlert } from 'lucide-react';
import { onLawAmountsChange } from '../../rules/law_data';
import { Disclosure } from '../ui/Disclosure';
import { PROJECT_CONDITION_QUESTIONS, type ProjectConditionKey, type ProjectConditionValues, type TriText } from './project_conditions';
import { SelectBox } from '../ui/SelectBox';

export interface ProjectConditionsFieldsProps {
  values: ProjectConditionValues;
  onChange: (key: ProjectConditionKey, value: TriText) => void;
  disabled?: boolean;
  idPrefix: string;
}

const SELECT =
  'w-full rounded-md border border-gray-300 bg-white px-3 py-2 text-sm focus:border-blue-500 focus:outline-none focus:ring-2 focus:ring-blue-200 disabled:bg-gray-100 md:w-96';

export function ProjectConditionsFields({ values, onChange, disabled, idPrefix }: ProjectConditionsFieldsProps) {
  // The effects quote the law amounts in force; a loaded update redraws them.
  const [, redraw] = useState(0);
  useEffect(() => onLawAmountsChange(() => redraw((n) => n + 1)), []);

  return (
    <div className="space-y-3">
      {PROJECT_CONDITION_QUESTIONS.map(({ key, question: q, examplesOpen, unsetNote }, i) => {
        const id = `${idPrefix}_${key}`;
        const value = values[key];
        const unset = value === '';
        return (
          <div
            key={key}
            data-condition={key}
            className={`space-y-2 rounded-md border p-3 ${unset ? 'border-amber-300 bg-amber-50' : 'border-gray-200 bg-white'}`}
          >
            <label htmlFor={id} className="block text-sm font-bold text-gray-900">
              Q{i + 1}. {q.question}
            </label>
            <p className="text-sm text-gray-700">{q.effect}</p>
            <Disclosure label={examplesOpen ? '当たる例・当たらない例' : '例を見る'} defaultOpen={examplesOpen}>
              <ul className="list-disc space-y-0.5 pl-5">
                {q.examples.map((e) => (
                  <li key={e}>{e}</li>
                ))}
              </ul>
              <p className="mt-2 text-xs text-gray-600">根拠: {q.basis}</p>
            </Disclosure>
            <SelectBox id={id} className={SELECT} value={value} disabled={disabled} onChange={(e) => onChange(key, e.target.value as TriText)}>
              <option value="">未設定（分からない）</option>
              <option value="1">{q.yes}</option>
              <option value="0">{q.no}</option>
            </SelectBox>
            {unset && (
              <p className="flex items-center gap-1.5 text-xs font-medium text-amber-800">
                <TriangleAlert className="h-4 w-4 shrink-0" aria-hidden />
                {unsetNote}
              </p>
            )}
          </div>
        );
      })}
    </div>
  );
}
