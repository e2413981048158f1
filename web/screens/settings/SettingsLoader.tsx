// Loads the form settings and the law amounts once at start; renders nothing.
import { describeError } from '../../core/errors';
import { useRunOnce } from '../app/run_once';
import { useToast } from '../ui/Toast';
import { loadFormSettings } from '../../output/form_settings';
import { currentLawAmounts, loadLawData } from '../../rules/law_data';
import { ui, wording } from '../../core/terminology';

export function SettingsLoader() {
  const { toast } = useToast();
  useRunOnce(() => {
    loadFormSettings().catch((e: unknown) => toast(ui`書類の設定を読めませんでした（既定の設定で作ります）: ${describeError(e)}`, 'warning'));
    loadLawData()
      .then(() => {
        const { loadError } = currentLawAmounts();
        if (loadError) toast(wording(loadError), 'warning');
      })
      .catch((e: unknown) => toast(ui`法令の基準額の設定を読めませんでした: ${describeError(e)}`, 'warning'));
  });
  return null;
}
