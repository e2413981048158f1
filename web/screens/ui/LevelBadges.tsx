// Badges of the requirement levels and collection methods, and their legend.
import { COLLECT_LABELS, LEVEL_DESCRIPTIONS, LEVEL_LABELS, LEVELS, type CollectMethod, type RequirementLevel } from '../../rules/required_docs';
import { applyTerminology } from '../../core/terminology';

const BADGE = 'inline-flex shrink-0 items-center rounded border px-1.5 py-0.5 text-xs font-medium whitespace-nowrap';

const LEVEL_TONES: Readonly<Record<RequirementLevel, string>> = {
  legal: 'border-red-300 bg-red-50 text-red-800',
  conditional: 'border-amber-300 bg-amber-50 text-amber-800',
  prime: 'border-blue-300 bg-blue-50 text-blue-800',
};

export function LevelBadge({ level }: { level: RequirementLevel }) {
  return (
    <span className={`${BADGE} ${LEVEL_TONES[level]}`} data-level={level}>
      {LEVEL_LABELS[level]}
    </span>
  );
}

export function CollectBadge({ collect }: { collect: CollectMethod }) {
  return (
    <span className={`${BADGE} border-gray-300 bg-gray-50 text-gray-700`} data-collect={collect}>
      {COLLECT_LABELS[collect]}
    </span>
  );
}

export function LevelLegend({ note }: { note?: string }) {
  return (
    <div className="space-y-1.5 rounded-lg border border-gray-200 bg-white p-3 text-xs text-gray-700">
      <p className="font-bold text-gray-900">区分の見方</p>
      <ul className="space-y-1">
        {LEVELS.map((level) => (
          <li key={level} className="flex items-start gap-2">
            <LevelBadge level={level} />
            <span>{LEVEL_DESCRIPTIONS[level]}</span>
          </li>
        ))}
      </ul>
      {note ? <p>{applyTerminology(note)}</p> : null}
    </div>
  );
}
