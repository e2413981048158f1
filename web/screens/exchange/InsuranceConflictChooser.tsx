import { useId } from 'react';
import { choosePackageInsurance, type SubmissionPackage } from '../../exchange/package';

const CHOICES = [
  { value: 'current', label: '現行列（insurance_number）' },
  { value: 'legacy', label: '旧列（labor_insurance_number）' },
] as const;

/** The choice between the two labour-insurance numbers of an old package; nothing without a conflict. */
export function InsuranceConflictChooser({ pkg, onChange }: { pkg: SubmissionPackage; onChange: (pkg: SubmissionPackage) => void }) {
  const name = useId();
  const conflict = pkg.labor_insurance_conflict;
  if (!conflict) return null;
  return (
    <fieldset className="rounded-md border border-amber-300 bg-amber-50 p-3 text-sm">
      <legend className="px-1 font-bold text-amber-900">労働保険番号が競合しています</legend>
      <p className="mb-2 text-gray-700">旧版の2つの欄に異なる値があります。使う番号を選んでください。元の値は両方保持します。</p>
      {CHOICES.map((choice) => (
        <label key={choice.value} className="flex items-center gap-2 py-1">
          <input
            type="radio"
            name={name}
            value={choice.value}
            checked={conflict.selected === choice.value}
            onChange={() => onChange(choosePackageInsurance(pkg, choice.value))}
          />
          <span>
            {choice.label}: {conflict[choice.value]}
          </span>
        </label>
      ))}
    </fieldset>
  );
}
